// Animations on the virtual clock: each timer period one step, read from what
// X shows of the animated view; the end message, stop requests and the kinds
// made by name.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <string>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr uint32_t kStage = 0x102030;
constexpr uint32_t kFrameColors[4] = {0xE01010, 0x10E010, 0x1010E0, 0xE0E010};
constexpr int32_t kInterval = 50;

// The view an animation draws into: its background, then the animation's
// picture (or an animated bitmap, which an animation running on it draws).
class Stage : public UView
{
public:
    explicit Stage(const URect& r) : UView(r, FString("stage")) {}
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kStage))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        if (bitmap)
            port.drawBitmap(bitmap, URect(0, 0, 20, 20), URect(10, 10, 30, 30), UBitmap::kModePlainCopy);
        else if (animation)
            animation->draw(&port, URect(0, 0, getWidth(), getHeight()), URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("AnimationDone") && m.getObjectAttribute("Animation") == animation)
            ++done;
        return 0;
    }
    UAnimation* animation = nullptr;
    UBitmap* bitmap = nullptr;
    int32_t done = 0;
};

class ChangeCounter : public CmObject
{
public:
    void update(CmObject*, int32_t code) override { changes += code == kChanged; }
    int32_t changes = 0;
};

UBitmap* solid(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& color)
{
    platform::Bitmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.at(x, y) = 0xFF000000u | color(x, y);
    return new UBitmap(std::move(p));
}

class Animations : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
        window = new UWindow(URect(20, 20, 100, 100), 0, FString("animation"));
        stage = new Stage(URect(0, 0, 40, 40));
        window->addView(stage);
        window->show();
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    uint32_t shownAt(int32_t x, int32_t y) { return xscreenshot::pixel(window->getHandle(), x, y, [this] { pump(); }); }
    // One timer period on the virtual clock; true while the animation ran on.
    bool tick(int32_t period)
    {
        const int32_t before = stage->done;
        platform::advanceClock(uint32_t(period));
        pump();
        return stage->done == before;
    }
    // The film-strip frame X shows in the middle of the stage: its digit, "x"
    // for nothing drawn, "E" when the step ended the animation.
    std::string run(int32_t steps)
    {
        std::string trace;
        for (int32_t i = 0; i < steps; ++i) {
            if (!tick(kInterval))
                return trace + "E";
            const uint32_t c = shownAt(20, 20);
            char shown = c == kStage ? 'x' : '?';
            for (int32_t f = 0; f < 4; ++f)
                if (c == kFrameColors[f])
                    shown = char('0' + f);
            trace += shown;
        }
        return trace;
    }
    UFilmStrip* strip()
    {
        // Four 20-pixel frames one above the other, made showing frame 0 at the interval.
        UBitmap* pixels = solid(20, 80, [](int32_t, int32_t y) { return kFrameColors[y / 20]; });
        auto* s = new UFilmStrip(pixels, 4, UFilmStrip::kStacked, kInterval, 0);
        pixels->release();
        return s;
    }
    UWindow* window = nullptr;
    Stage* stage = nullptr;
};

TEST_F(Animations, FilmStripsStepThroughTheirFramesByMode)
{
    struct Case
    {
        int32_t mode;
        int32_t stopAfter; // requestStop after that many steps; -1 never
        const char* trace;
    };
    const Case cases[] = {
        {0x10, -1, "0123E"},                  // forward, once
        {0x00, -1, "0123E"},                  // no direction: forward
        {0x11, -1, "0123012301"},             // repeat
        {0x11, 6, "012301xxE"},               // a stop request ends it at the wrap
        {0x21, -1, "3210321032"},             // backward, repeat
        {0x20, -1, "3210E"},                  // backward, once
        {0x30, -1, "0123210E"},               // back and forth, once
        {0x31, -1, "0123210012"},             // back and forth, repeat: 0 twice at the bottom
        {0x31, 3, "012xxxxE"},                // ... a stop request ends it at the bottom turn
        {0x51, 2, "01E"},                     // "interrupt": at the next step
        {0x211, -1, "xxxxxx"},                // "done-draw-nothing"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        UFilmStrip* s = strip();
        auto* animation = new UFilmStripAnimation(stage, s);
        EXPECT_EQ(animation->getPeriod(), kInterval);
        ChangeCounter changes;
        animation->addDependent(&changes);
        animation->setMode(c.mode);
        stage->animation = animation;
        stage->done = 0;
        animation->start();
        EXPECT_TRUE(animation->isRunning());
        std::string trace = c.stopAfter >= 0 ? run(c.stopAfter) : "";
        if (c.stopAfter >= 0)
            animation->requestStop();
        trace += run(int32_t(std::string(c.trace).size()) - int32_t(trace.size()));
        EXPECT_EQ(trace, c.trace);
        const bool ended = trace.back() == 'E';
        EXPECT_EQ(stage->done, ended ? 1 : 0);
        EXPECT_EQ(changes.changes, ended ? 1 : 0);
        EXPECT_EQ(animation->isRunning(), !ended);
        animation->removeDependent(&changes);
        stage->animation = nullptr;
        animation->release(); // stops a running one
        EXPECT_TRUE(tick(kInterval));
        s->release();
    }
}

TEST_F(Animations, AnEndedOrStoppedStripStartsAgainFromItsFirstFrame)
{
    UFilmStrip* s = strip();
    auto* animation = new UFilmStripAnimation(stage, s);
    stage->animation = animation;
    animation->start();
    EXPECT_EQ(run(5), "0123E");
    EXPECT_FALSE(animation->isStopRequested()); // ending by itself is not a stop
    animation->start();
    EXPECT_EQ(run(2), "01");
    // stop: at once, without the end message.
    animation->stop();
    EXPECT_FALSE(animation->isRunning());
    EXPECT_TRUE(tick(kInterval));
    EXPECT_EQ(stage->done, 1);
    animation->start();
    EXPECT_FALSE(animation->isStopRequested());
    EXPECT_EQ(run(1), "0");
    // The 20-pixel frame centred in the 40-pixel stage.
    EXPECT_EQ(shownAt(9, 20), kStage);
    EXPECT_EQ(shownAt(10, 10), kFrameColors[0]);
    EXPECT_EQ(shownAt(29, 29), kFrameColors[0]);
    EXPECT_EQ(shownAt(30, 20), kStage);

    // A copy: same settings and state, no timer, its own reference on the strip.
    const int32_t refs = s->getRefCount();
    auto* copy = static_cast<UFilmStripAnimation*>(animation->clone());
    EXPECT_EQ(s->getRefCount(), refs + 1);
    EXPECT_FALSE(copy->isRunning());
    EXPECT_EQ(copy->getFrame(), animation->getFrame());
    EXPECT_EQ(copy->getTarget(), stage);
    copy->release();
    EXPECT_EQ(s->getRefCount(), refs);
    stage->animation = nullptr;
    animation->release();
    s->release();
}

TEST_F(Animations, OnlyItsOwnTimerStepsIt)
{
    UFilmStrip* s = strip();
    auto* animation = new UFilmStripAnimation(stage, s);
    stage->animation = animation;
    animation->start();
    EXPECT_EQ(run(1), "0");
    UTimer other(animation, 0, kInterval);
    FMessage foreign("Timer");
    foreign.setObjectAttribute("Timer", &other, false);
    EXPECT_EQ(animation->notify(foreign), 0);
    FMessage unrelated("Tick");
    EXPECT_EQ(animation->notify(unrelated), 0);
    EXPECT_EQ(animation->getFrame(), 1);
    EXPECT_EQ(run(1), "1");
    stage->animation = nullptr;
    animation->release();

    // Idle: stop only sets the stop flag. Without a strip nothing starts.
    UFilmStripAnimation idle;
    EXPECT_EQ(idle.getPeriod(), 1000);
    idle.stop();
    EXPECT_TRUE(idle.isStopRequested());
    EXPECT_FALSE(idle.isRunning());
    idle.start();
    EXPECT_FALSE(idle.isRunning());
    URect r(0, 0, 10, 10);
    EXPECT_FALSE(idle.draw(nullptr, r, r));
    s->release();
}

TEST_F(Animations, ABlendFadesOutAndInUntilAStopRequestMeetsTheImagesAlpha)
{
    UBitmap* white = solid(20, 20, [](int32_t, int32_t) { return 0xFFFFFFu; });
    auto* animated = new UAnimatedBitmap(white);
    UAnimation* made = UAnimation::createForAnimatedBitmap("blend", stage, animated);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("UBlendAnimation"));
    auto* blend = static_cast<UBlendAnimation*>(made);
    EXPECT_EQ(blend->getFlags(), UAnimation::kBackAndForth);
    EXPECT_EQ(blend->getPeriod(), 20);
    animated->setAnimation(blend);
    stage->bitmap = animated;
    stage->animation = blend;
    blend->start();

    std::vector<int32_t> alphas;
    for (int32_t i = 0; i < 66; ++i) {
        ASSERT_TRUE(tick(20));
        alphas.push_back(blend->getAlpha());
    }
    std::vector<int32_t> expected;
    for (int32_t a = 247; a > 0; a -= 8)
        expected.push_back(a);
    expected.push_back(0);
    for (int32_t a = 8; a < 255; a += 8)
        expected.push_back(a);
    expected.push_back(255);
    expected.push_back(247);
    expected.push_back(239);
    EXPECT_EQ(alphas, expected);
    // X shows white blended over the stage by that alpha.
    const uint32_t shown = shownAt(20, 20);
    EXPECT_NEAR(int32_t(shown >> 16 & 0xFF), 0x10 + (0xFF - 0x10) * 239 / 255, 2);

    // Asked to stop while fading out, it fades out, in, and ends near its own alpha.
    blend->requestStop();
    int32_t steps = 0;
    while (tick(20) && steps < 200)
        ++steps;
    EXPECT_EQ(steps, 29 + 1 + 30); // 231 .. 7, 0, 8 .. 240; the step reaching 248 ends it
    EXPECT_EQ(blend->getAlpha(), 255);
    EXPECT_EQ(stage->done, 1);
    animated->setAnimation(nullptr);
    stage->animation = nullptr;
    stage->bitmap = nullptr;
    blend->release();

    // An image with an alpha of its own: the blend starts there, fading in.
    auto* translucent = new UDIBitmap(UPoint(20, 20), 32, nullptr);
    translucent->setBlendAlpha(100);
    animated->setBitmap(translucent);
    translucent->release();
    auto* fromOwnAlpha = static_cast<UBlendAnimation*>(UAnimation::createForAnimatedBitmap("blend", stage, animated));
    stage->animation = fromOwnAlpha;
    fromOwnAlpha->start();
    EXPECT_EQ(fromOwnAlpha->getTargetAlpha(), 100);
    EXPECT_TRUE(tick(20));
    EXPECT_EQ(fromOwnAlpha->getAlpha(), 108);
    stage->animation = nullptr;
    fromOwnAlpha->release();
    animated->release();
    white->release();
}

TEST_F(Animations, ARotationTurnsOnceAndEndsAtTheSixtyFourthStep)
{
    // Left half red, right half blue.
    UBitmap* picture = solid(20, 20, [](int32_t x, int32_t) { return x < 10 ? 0xE01010u : 0x1010E0u; });
    auto* animated = new UAnimatedBitmap(picture);
    UAnimation* made = UAnimation::createForAnimatedBitmap("rotate", stage, animated);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("URotateAnimation"));
    auto* rotate = static_cast<URotateAnimation*>(made);
    EXPECT_EQ(rotate->getFlags(), 0);
    EXPECT_EQ(rotate->getPeriod(), 10);
    animated->setAnimation(rotate);
    stage->bitmap = animated;
    stage->animation = rotate;
    rotate->start();
    window->invalidate();
    pump();
    // Not turned yet.
    EXPECT_EQ(shownAt(12, 20), 0xE01010u);
    EXPECT_EQ(shownAt(27, 20), 0x1010E0u);
    int32_t steps = 0;
    while (steps < 31 && tick(10))
        ++steps;
    // About half a turn (3.1): the halves have changed sides.
    EXPECT_EQ(shownAt(12, 20), 0x1010E0u);
    EXPECT_EQ(shownAt(27, 20), 0xE01010u);
    while (steps < 100 && tick(10))
        ++steps;
    EXPECT_EQ(steps + 1, 64);
    EXPECT_NEAR(rotate->getAngle(), 6.4f, 1e-3f);
    EXPECT_EQ(stage->done, 1);
    animated->setAnimation(nullptr);
    stage->animation = nullptr;
    stage->bitmap = nullptr;
    rotate->release();
    animated->release();
    picture->release();
}

TEST(AnimationFactory, MakesBlendAndRotateOnlyForAnimatedBitmaps)
{
    UBitmap* plain = solid(4, 4, [](int32_t, int32_t) { return 0u; });
    auto* animated = new UAnimatedBitmap(plain);
    struct Case
    {
        const char* name;
        UBitmap* bitmap;
        const char* kind; // null: none made
    };
    const Case cases[] = {
        {"blend", animated, "UBlendAnimation"},
        {"rotate", animated, "URotateAnimation"},
        {"spin", animated, nullptr},
        {"Blend", animated, nullptr},
        {"blend", plain, nullptr},
        {"rotate", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UAnimation* a = UAnimation::createForAnimatedBitmap(c.name, nullptr, c.bitmap);
        EXPECT_EQ(std::string(a ? a->getClassName() : "none"), std::string(c.kind ? c.kind : "none"));
        if (a) {
            EXPECT_TRUE(a->isTypeOf("UAnimation"));
            a->release();
        }
    }
    animated->release();
    plain->release();
}

} // namespace
