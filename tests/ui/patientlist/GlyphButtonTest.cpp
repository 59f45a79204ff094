/*
 * Checks a glyph button and a layout picture by sending them synthetic mouse and key events and
 * reading back pixels, positions and callbacks. One fixture stamps a button from a template and
 * records its clicks; its tests compare the face colour and the caption's row at rest, pressed and
 * focused. The other gives each test a shown window in which it builds its own picture, sets a
 * layout and clicks at chosen points. In both, the controls are destroyed before the window they
 * were created in.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/patientlist/TabProxyButtonContainer.h"
#include "ui/patientlist/TabProxyButtonsPanel.h"
#include "ui/patientlist/TdpProxyButtonPress.h"

using platform::PlatformButton;
using platform::PlatformMouseAction;

namespace {

// Body colours of the three faces below their lit upper half (0x00RRGGBB).
constexpr std::uint32_t kFaceOff = 0x405474;
// Seen when the button has the focus and is not held down, including after a click has ended.
constexpr std::uint32_t kFaceOn = 0x4A70AA;
// Takes precedence over the focused face: a focused button held down by a key shows this colour.
constexpr std::uint32_t kFacePressed = 0x1E3054;

class GlyphButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<platform::PlatformPanel>(nullptr);
        window->SetBounds(0, 0, 300, 200);
        window->ShowAsWindow("buttons");
        TabProxyButtonContainer stamp;
        stamp.Owner = window.get();
        stamp.GlyphFocusOn = "GLYPH_PRESS_FOCUS_ON_20X80";
        stamp.GlyphFocusOff = "GLYPH_PRESS_FOCUS_OFF_20X80";
        stamp.GlyphPressed = "GLYPH_PRESS_PRESS_20X80";
        stamp.Top = 10;
        stamp.Left = 30;
        stamp.Height = 20;
        stamp.Width = 80;
        stamp.Tag = 7;
        stamp.Caption = "Delete";
        // The template is a local that ends with SetUp, while the button keeps calling this
        // handler, so the handler captures the fixture and not the template.
        stamp.OnClick = [this](TdpProxyButtonPress* b) { clicks.push_back(b); };
        button = stamp.CreateButton();
    }
    void TearDown() override
    {
        // The button was created with the window as its owner, so it has to go while the window
        // still exists.
        button.reset();
        window.reset();
    }
    // Samples near the left edge, clear of the centred caption, and at row 15 of 20, in the lower
    // part where the face has its plain body colour.
    std::uint32_t Face() const { return platform::PlatformGrab(*button->GetButtonPanel()).At(3, 15); }
    // The first row of the face that holds a white caption pixel.
    std::int32_t CaptionRow() const
    {
        const auto g = platform::PlatformGrab(*button->GetButtonPanel());
        // The border is skipped so that a bright edge is not taken for text. The mask accepts a
        // pixel whose three channels are at least 0xF0: 0xF8F4FF passes, while the focused face
        // 0x4A70AA becomes 0x4070A0 and does not. Without a caption the result is -1.
        for (std::int32_t y = 1; y < g.Height - 1; ++y)
            for (std::int32_t x = 3; x < g.Width - 3; ++x)
                if ((g.At(x, y) & 0xF0F0F0) == 0xF0F0F0) return y;
        return -1;
    }

    std::unique_ptr<platform::PlatformPanel> window;
    std::unique_ptr<TdpProxyButtonPress> button;
    std::vector<TdpProxyButtonPress*> clicks;
};

TEST_F(GlyphButtonTest, TemplateStampsPlaceSizeCaptionAndFaces)
{
    EXPECT_EQ(button->GetTop(), 10);
    EXPECT_EQ(button->GetLeft(), 30);
    EXPECT_EQ(button->GetWidth(), 80);
    EXPECT_EQ(button->GetHeight(), 20);
    EXPECT_EQ(button->GetTag(), 7);
    EXPECT_EQ(button->GetGlyphImage()->GetGlyph(), "GLYPH_PRESS_FOCUS_OFF_20X80");
    EXPECT_EQ(Face(), kFaceOff);
    auto* label = button->GetCaptionLabel();
    EXPECT_TRUE(label->IsVisible());
    // Centred with integer division, so an odd remainder goes to the right: a label 31 wide would
    // stand at 24, with 25 pixels after it.
    EXPECT_EQ(label->Left(), (80 - label->Width()) / 2);
    EXPECT_EQ(label->Top(), (20 - label->Height()) / 2);
    button->SetCaption("");
    EXPECT_FALSE(label->IsVisible());
}

TEST_F(GlyphButtonTest, LeftPressShowsThePressedFaceAndClicksAtOnce)
{
    // Measured before the press as the base for the one-pixel shift. The assertion rules out -1,
    // which would make the later row comparisons meaningless.
    const std::int32_t restingRow = CaptionRow();
    ASSERT_GE(restingRow, 0);
    platform::PlatformSendMouse(*button->GetGlyphImage(), PlatformMouseAction::Press, PlatformButton::Left, 3, 3);
    // The click is counted before a release has been sent, so it belongs to the press; the release
    // below must not add a second one.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], button.get());
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Face(), kFacePressed);
    EXPECT_EQ(CaptionRow(), restingRow + 1);
    platform::PlatformSendMouse(*button->GetGlyphImage(), PlatformMouseAction::Release, PlatformButton::Left, 3, 3);
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(button->IsPressed());
    // The focus gained by the press outlasts it, which is why the face returns to the focused
    // colour and not to the one it started with.
    EXPECT_TRUE(button->IsFocused());
    EXPECT_EQ(Face(), kFaceOn);
    EXPECT_EQ(CaptionRow(), restingRow);
    // A press on the caption works the same way.
    platform::PlatformSendMouse(*button->GetCaptionLabel(), PlatformMouseAction::Press, PlatformButton::Left, 1, 1);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(GlyphButtonTest, RightButtonDoesNothing)
{
    // Both halves of a right click are sent; the unchanged face also shows that no focus was
    // taken.
    for (auto action : {PlatformMouseAction::Press, PlatformMouseAction::Release})
        platform::PlatformSendMouse(*button->GetGlyphImage(), action, PlatformButton::Right, 3, 3);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(button->IsFocused());
    EXPECT_EQ(Face(), kFaceOff);
}

TEST_F(GlyphButtonTest, SpaceAndEnterPressWhileHeldOtherKeysDoNot)
{
    // Focus alone changes the face, giving the key presses below a known starting colour.
    button->GetFocusButton()->TakeFocus();
    EXPECT_EQ(Face(), kFaceOn);
    // Space is 32 and Enter is 13. The count is compared after the release, so a key that clicked
    // on both press and release would give two and fail.
    for (std::int32_t key : {32, 13}) {
        SCOPED_TRACE(key);
        const std::size_t before = clicks.size();
        platform::PlatformSendKey(*button->GetFocusButton(), key, true);
        EXPECT_EQ(Face(), kFacePressed);
        platform::PlatformSendKey(*button->GetFocusButton(), key, false);
        EXPECT_EQ(Face(), kFaceOn);
        EXPECT_EQ(clicks.size(), before + 1);
    }
    platform::PlatformSendKey(*button->GetFocusButton(), 'a', true);
    EXPECT_EQ(Face(), kFaceOn);
    platform::PlatformSendKey(*button->GetFocusButton(), 'a', false);
}

class LayoutPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<platform::PlatformPanel>(nullptr);
        window->SetBounds(0, 0, 300, 200);
        window->ShowAsWindow("pictures");
    }
    void TearDown() override
    {
        // The fake depth is static state and would carry over into later tests; the title test
        // leaves it at 8.
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        window.reset();
    }
    // The defaulted comparison lets one EXPECT_EQ check place and size together.
    struct Rect {
        std::int32_t left, top, width, height;
        bool operator==(const Rect&) const = default;
    };
    static Rect Of(const platform::PlatformControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
    std::unique_ptr<platform::PlatformPanel> window;
};

TEST_F(LayoutPictureTest, CellsFollowTheLayoutTypeAndSlots)
{
    TabProxyButtonsPanel picture(window.get());
    EXPECT_FALSE(picture.GetBody()->IsVisible());
    // Cells start at 2,23 with a one-pixel gap: in type 4 the second column begins at 2 + 27 + 1 =
    // 30 and the second row at 23 + 27 + 1 = 51. Unlit cells still get bounds by the same step, so
    // type 0 puts its hidden fourth cell at 191.
    const struct {
        std::int32_t type;
        const char* slots;
        Rect cells[4];
        bool shown[4];
    } cases[] = {
        {0, "1000", {{2, 23, 56, 55}, {2, 79, 56, 55}, {2, 135, 56, 55}, {2, 191, 56, 55}}, {true, false, false, false}},
        {4, "1111", {{2, 23, 27, 27}, {30, 23, 27, 27}, {2, 51, 27, 27}, {30, 51, 27, 27}}, {true, true, true, true}},
        {1, "1100", {{2, 23, 27, 55}, {30, 23, 27, 55}, {58, 23, 27, 55}, {86, 23, 27, 55}}, {true, true, false, false}},
        {8, "1011", {{2, 23, 56, 13}, {2, 37, 56, 13}, {2, 51, 56, 13}, {2, 65, 56, 13}}, {true, false, true, true}},
        {3, "1110", {{2, 23, 18, 55}, {21, 23, 18, 55}, {40, 23, 18, 55}, {59, 23, 18, 55}}, {true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // One picture serves the cases in turn, so SetLayout must replace the earlier cells fully;
        // type 4 lights four, and the next case must hide two again.
        picture.SetLayout(c.type, c.slots);
        EXPECT_TRUE(picture.GetBody()->IsVisible());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Of(*picture.GetCell(i)), c.cells[i]) << i;
            EXPECT_EQ(picture.GetCell(i)->IsVisible(), c.shown[i]) << i;
        }
    }
    // With no lit slot there is nothing to choose, so the whole body hides, even though type 4 was
    // visible with other slots.
    picture.SetLayout(4, "0000");
    EXPECT_FALSE(picture.GetBody()->IsVisible());
}

TEST_F(LayoutPictureTest, ClicksChooseTheLitCellOnlyInsideACell)
{
    TabProxyButtonsPanel picture(window.get());
    picture.SetCaption("View");
    std::vector<std::pair<std::string, std::int32_t>> chosen;
    picture.OnSelect = [&](const std::string& caption, std::int32_t tag) { chosen.emplace_back(caption, tag); };
    picture.SetLayout(4, "1111");
    auto& body = *picture.GetBody();
    // The move comes first because it lights the cell under the pointer, and the click chooses the
    // lit cell.
    auto click = [&](std::int32_t x, std::int32_t y) {
        platform::PlatformSendMouse(body, PlatformMouseAction::Move, PlatformButton::Left, x, y);
        platform::PlatformSendMouse(body, PlatformMouseAction::Press, PlatformButton::Left, x, y);
        platform::PlatformSendMouse(body, PlatformMouseAction::Release, PlatformButton::Left, x, y);
    };
    // In type 4 the fourth cell covers x 30 to 56 and y 51 to 77, so 40,60 falls inside. Its index
    // is 3, but the tag reported is 4.
    click(40, 60);  // cell 4
    EXPECT_EQ(picture.GetCell(3)->GetColor(), 0x808080u);
    // The first cell ends at x 28 and the second begins at 30, so 29 belongs to neither and
    // nothing is chosen.
    click(29, 30);  // the column between cells 1 and 2
    click(30, 30);  // on the left edge of cell 2: not strictly inside
    // One pixel inside the left edge 30 and the top edge 23, the nearest point to that corner that
    // counts.
    click(31, 24);  // cell 2
    // Four clicks, two choices: the gap and the edge must add nothing, and the assertion protects
    // the two element reads below.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], std::make_pair(std::string("View"), 4));
    EXPECT_EQ(chosen[1].second, 2);
}

TEST_F(LayoutPictureTest, TitleIsLightOrangeOnTrueColourAndSilverOnEightBits)
{
    for (const auto& [depth, colour] : {std::pair{32, 0xF8D290u}, std::pair{24, 0xF8D290u}, std::pair{8, 0xC0C0C0u}}) {
        // Set before the picture is built, so the depth is in force both when it is constructed
        // and when it is painted.
        platform::PlatformScreens::SetFakeDepth(depth);
        TabProxyButtonsPanel picture(window.get());
        // A new picture starts with its body hidden; a layout with a lit slot shows it before the
        // title is grabbed.
        picture.SetLayout(0, "1000");
        const auto g = platform::PlatformGrab(*picture.GetTitleLabel());
        EXPECT_EQ(g.At(1, 1), colour) << depth;
    }
}

}  // namespace
