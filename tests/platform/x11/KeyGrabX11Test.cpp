// A grabbed key's press checked against the X server's own key state: after a stall of
// the main thread a press may be read long after its key went up, and its release may
// have gone where this connection never sees it. Other programs' keys reach the grab's
// connection only while its key is held.
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11KeyGrab.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

constexpr quint32 keysymControlR = 0xffe4;

class KeyGrabX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(Testing::missingX11Desktop());
        QString failure;
        connection = X11Connection::open(&failure);
        ASSERT_TRUE(connection) << failure.toStdString();
        keycode = connection->keycodes(PhysicalKey::rightControl).at(0);
        grab = X11KeyGrab::grab(connection, {keycode}, {XCB_MOD_MASK_ANY}, X11KeyGrab::Hold::handBack);
        ASSERT_TRUE(grab);
    }
    void TearDown() override
    {
        if (keyboard)
            keyboard->fakeKey(keysymControlR, false);
    }

    // An event of the grabbed key as the server would deliver it under the grab.
    X11KeyGrab::Change deliver(bool press)
    {
        xcb_key_press_event_t event{};
        event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        event.detail = keycode;
        event.root = connection->root();
        return grab->follow(reinterpret_cast<const xcb_generic_event_t *>(&event));
    }

    std::shared_ptr<X11Connection> connection;
    xcb_keycode_t keycode = 0;
    std::unique_ptr<X11KeyGrab> grab;
    std::unique_ptr<Testing::X11TestClient> keyboard;
};

using Kind = X11KeyGrab::Change::Kind;

TEST_F(KeyGrabX11Test, APressWhoseKeyIsUpOnTheServerEndsOnceNoEventEndedIt)
{
    // The release never reached us: the check ends the press, once.
    ASSERT_EQ(deliver(true).kind, Kind::pressed);
    const auto unreleased = grab->pressWithKeyUp();
    ASSERT_TRUE(unreleased);
    EXPECT_EQ(grab->endPressIfStillHeld(*unreleased).kind, Kind::released);
    EXPECT_EQ(grab->endPressIfStillHeld(*unreleased).kind, Kind::none);
    EXPECT_EQ(deliver(false).kind, Kind::none); // a late release of it is no second end

    // The release was among the events read meanwhile: it ended the press already.
    ASSERT_EQ(deliver(true).kind, Kind::pressed);
    const auto releasedMeanwhile = grab->pressWithKeyUp();
    ASSERT_TRUE(releasedMeanwhile);
    EXPECT_EQ(deliver(false).kind, Kind::released);
    EXPECT_EQ(grab->endPressIfStillHeld(*releasedMeanwhile).kind, Kind::none);

    // A newer press came after that release: the check of the older one leaves it alone.
    ASSERT_EQ(deliver(true).kind, Kind::pressed);
    const auto older = grab->pressWithKeyUp();
    ASSERT_TRUE(older);
    EXPECT_EQ(deliver(false).kind, Kind::released);
    ASSERT_EQ(deliver(true).kind, Kind::pressed);
    EXPECT_EQ(grab->endPressIfStillHeld(*older).kind, Kind::none);
}

TEST_F(KeyGrabX11Test, AKeyStillDownOnTheServerStaysHeld)
{
    keyboard = std::make_unique<Testing::X11TestClient>();
    EXPECT_FALSE(grab->pressWithKeyUp()); // nothing held, nothing to check
    keyboard->fakeKey(keysymControlR, true);
    ASSERT_EQ(deliver(true).kind, Kind::pressed);
    EXPECT_FALSE(grab->pressWithKeyUp());
}

TEST_F(KeyGrabX11Test, OtherProgramsKeysAreHeardOnlyWhileTheGrabbedKeyIsHeld)
{
    keyboard = std::make_unique<Testing::X11TestClient>();
    int rawKeys = 0;
    std::vector<Kind> changes;
    const int listener = connection->addListener([&](const xcb_generic_event_t *event) {
        rawKeys += connection->rawKeyEvent(event) ? 1 : 0;
        const Kind kind = grab->follow(event).kind;
        if (kind != Kind::none)
            changes.push_back(kind);
    });
    // A round trip: whatever the server sent before it has been read.
    const auto readAll = [&] {
        std::free(xcb_get_input_focus_reply(connection->xcb(), xcb_get_input_focus(connection->xcb()), nullptr));
        connection->dispatchPending();
    };
    const auto typeInTheOtherProgram = [&] {
        for (const quint32 keysym : {quint32('a'), quint32('b'), 0xff0du}) { // a, b, Return
            keyboard->fakeKey(keysym, true);
            keyboard->fakeKey(keysym, false);
        }
        readAll();
    };

    typeInTheOtherProgram();
    EXPECT_EQ(rawKeys, 0) << "while nothing is held";

    keyboard->fakeKey(keysymControlR, true);
    readAll();
    ASSERT_EQ(changes, std::vector<Kind>{Kind::pressed});
    typeInTheOtherProgram();
    EXPECT_GT(rawKeys, 0) << "the hold listens for its release";
    keyboard->fakeKey(keysymControlR, false);
    readAll();
    EXPECT_EQ(changes, (std::vector<Kind>{Kind::pressed, Kind::released})) << "the release ends the hold";

    // Once the server has had what the release made us ask (a round trip).
    readAll();
    const int heardWhileHeld = rawKeys;
    typeInTheOtherProgram();
    EXPECT_EQ(rawKeys, heardWhileHeld) << "once the key is up again";
    connection->removeListener(listener);
}

} // namespace
