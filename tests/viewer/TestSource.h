// A source for the viewer's tests: it records each read and answers it from
// the real file on a later turn of the loop (Turn), or in the way the test
// asks: never, twice, late, short, empty or with another request id.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/FileRange.h"
#include "records/patients/TanBufferObject.h"
#include "viewer/TabSourceDicomFileManagerBasis.h"

class TestSource : public TabSourceDicomFileManagerBasis {
public:
    enum class Answer { Normal, Never, Twice, Short, Empty, WrongId };  // Short: a third of the bytes

    struct Read {
        std::uint32_t id = 0;
        std::string path;
        std::int64_t offset = -1;
        std::int64_t size = -1;
        bool header = false;
    };

    void ReadFileRange(std::uint32_t requestId, const std::string& path, const TanBufferObject*, std::int64_t offset,
                       std::int64_t size, std::uint8_t, std::uint8_t) override
    {
        Read r{requestId, path, offset, size, false};
        reads.push_back(r);
        pending.push_back(r);
    }
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const TanBufferObject*) override
    {
        Read r{requestId, path, -1, -1, true};
        reads.push_back(r);
        pending.push_back(r);
    }

    // One turn of the loop: answers the reads made before it, each as the
    // next answer (Normal when none is set). Returns how many were answered.
    std::size_t Turn()
    {
        std::deque<Read> now;
        now.swap(pending);
        std::size_t answered = 0;
        for (const Read& r : now) {
            Answer a = Normal();
            if (a == Answer::Never) continue;
            Deliver(r, a);
            if (a == Answer::Twice) Deliver(r, Answer::Normal);
            ++answered;
        }
        return answered;
    }
    // Turns until nothing is pending (at most `limit`).
    void Drain(int limit = 100000)
    {
        while (!pending.empty() && limit-- > 0) Turn();
    }

    // Answers `r` now (a late reply to an old read).
    void Deliver(const Read& r, Answer a = Answer::Normal)
    {
        std::uint32_t id = a == Answer::WrongId ? r.id + 1000 : r.id;
        if (r.header) {
            auto rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
            rows->AddRow("(0002,0010)", "UI", "0", "path", r.path);
            if (OnHeaderInfoResult) OnHeaderInfoResult(id, std::move(rows));
            return;
        }
        auto buffer = std::make_unique<TanBufferObject>();
        if (a != Answer::Empty) {
            std::vector<std::uint8_t> bytes =
                platform::ReadFileRange(r.path, std::uint64_t(r.offset), std::uint64_t(r.size));
            if (a == Answer::Short) bytes.resize(bytes.size() / 3);  // less than any frame asked
            if (!bytes.empty()) buffer->Append(std::uint32_t(bytes.size()), bytes.data());
        }
        if (OnFileRangeResult) OnFileRangeResult(id, std::move(buffer), '1');
    }

    std::deque<Answer> answers;  // used in order by Turn, then Normal
    std::vector<Read> reads;
    std::deque<Read> pending;

private:
    Answer Normal()
    {
        if (answers.empty()) return Answer::Normal;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};
