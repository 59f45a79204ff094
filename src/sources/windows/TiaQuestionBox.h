// The question box as the sources see it: a message with an OK button and
// an optional Cancel button. The windows implement it.
#pragma once

#include <cstdint>
#include <string>

class TiaQuestionBox {
public:
    virtual ~TiaQuestionBox() = default;
    // Shows the message modally (texts in UTF-8; an empty Cancel text shows
    // OK alone); 1 for OK, 2 for Cancel.
    virtual std::int32_t Ask(const std::string& message, const std::string& okText, const std::string& cancelText) = 0;
};
