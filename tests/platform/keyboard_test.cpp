// The keyboard buffer and the console's waits: a key typed before a wait neither ends it nor
// is lost; the key that ends a wait stays buffered; the timed wait ends on a key, not on
// mouse input.
#include <thread>

#include "host/headless_frontend.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

using namespace std::chrono_literals;
using pc::CharKey;
using pc::ExtendedKey;
using pc::KeyboardPoll;

class KeyboardTest : public PlatformTest {
 protected:
  host::HeadlessFrontend& host() {
    if (!host_) host_ = std::make_unique<host::HeadlessFrontend>(machine());
    return *host_;
  }
  void Type(pc::Key k) { machine().keyboard().Deliver(k); }

 private:
  std::unique_ptr<host::HeadlessFrontend> host_;
};

// A character key is the same key whatever scan code comes with it; extended keys differ by
// their scan codes, and never equal a character key.
TEST(KeyTest, CharacterKeysCompareByTheirCharacter) {
  struct Case {
    pc::Key a, b;
    bool same;
  } cases[] = {
      {pc::Key{'8', 0x09}, CharKey('8'), true},
      {pc::Key{'8', 0x09}, pc::Key{'8', 0x48}, true},
      {pc::Key{'\r', 0x1C}, CharKey('\r'), true},
      {pc::Key{'8', 0x09}, CharKey('2'), false},
      {pc::Key{'2', 0x09}, pc::Key{'8', 0x09}, false},
      {ExtendedKey(0x48), ExtendedKey(0x48), true},
      {ExtendedKey(0x48), ExtendedKey(0x50), false},
      {ExtendedKey(0x09), pc::Key{'8', 0x09}, false},
      {ExtendedKey(0x38), CharKey('8'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same) << int(c.a.ch) << "/" << int(c.a.scan) << " against "
                                  << int(c.b.ch) << "/" << int(c.b.scan);
    EXPECT_EQ(c.b == c.a, c.same);
  }
}

TEST_F(KeyboardTest, PollTakesKeysInOrderAndReturnsNothingWhenEmpty) {
  EXPECT_EQ(KeyboardPoll(), std::nullopt);
  Type(CharKey('8'));
  Type(ExtendedKey(0x48));
  Type(CharKey(13));
  EXPECT_EQ(KeyboardPoll(), CharKey('8'));
  auto up = KeyboardPoll();
  ASSERT_TRUE(up);
  EXPECT_TRUE(up->extended());
  EXPECT_EQ(up->scan, 0x48);
  EXPECT_EQ(KeyboardPoll(), CharKey(13));
  EXPECT_EQ(KeyboardPoll(), std::nullopt);
}

TEST_F(KeyboardTest, KeyTypedAheadDoesNotEndTheWaitAndIsNotLost) {
  host();
  Type(CharKey('a'));
  // Nothing arrives during the wait: it blocks until the script runs out.
  EXPECT_EQ(pc::RunProgram([] { pc::KeyboardWaitPress(); }), host::kExitScriptDone);
  EXPECT_EQ(KeyboardPoll(), CharKey('a'));
}

TEST_F(KeyboardTest, KeyThatEndsTheWaitStaysInTheBuffer) {
  Type(CharKey('a'));
  host().Script([&] { Type(CharKey('b')); });
  EXPECT_EQ(pc::RunProgram([] { pc::KeyboardWaitPress(); }), pc::kExitOk);
  EXPECT_EQ(KeyboardPoll(), CharKey('a'));
  EXPECT_EQ(KeyboardPoll(), CharKey('b'));
}

TEST_F(KeyboardTest, MouseInputDoesNotEndTheKeyWait) {
  host().Script({[&] { machine().mouse().Deliver(3, 4, 1); },
                 [&] { Type(CharKey('k')); }});
  pc::KeyboardWaitPress();
  EXPECT_EQ(host().script_left(), 0u);
  EXPECT_EQ(KeyboardPoll(), CharKey('k'));
}

TEST_F(KeyboardTest, TimedWaitEndsOnAKeyAndKeepsIt) {
  const auto start = host().Now();
  host().Script([&] {
    host().Advance(3s);
    Type(CharKey(' '));
  });
  pc::KeyboardWaitPressOrSeconds(10);
  EXPECT_EQ(host().Now() - start, 3s);
  EXPECT_EQ(KeyboardPoll(), CharKey(' '));
}

TEST_F(KeyboardTest, TimedWaitIsNotEndedByMouseInputOrTypedAheadKeys) {
  Type(CharKey('x'));
  const auto start = host().Now();
  host().Script({[&] { machine().mouse().Deliver(10, 10, 0); },
                 [&] { machine().mouse().Deliver(10, 10, 1); },
                 [&] { host().Advance(4s); }});
  pc::KeyboardWaitPressOrSeconds(10);
  EXPECT_EQ(host().script_left(), 0u);
  EXPECT_EQ(host().Now() - start, 10s) << "ended by the time, not by the clicks";
  EXPECT_EQ(KeyboardPoll(), CharKey('x'));
  EXPECT_EQ(KeyboardPoll(), std::nullopt);
}

TEST_F(KeyboardTest, WithoutAFrontendTheWaitsReturnAtOnce) {
  pc::KeyboardWaitPress();
  pc::KeyboardWaitPressOrSeconds(10);
  pc::WaitForInputEvent();
  EXPECT_EQ(KeyboardPoll(), std::nullopt);
}

TEST_F(KeyboardTest, AnEventThatArrivesDuringAPassEndsTheNextWaitAtOnce) {
  // The first wait blocks and the host delivers an event; the pass that follows reads the
  // state, and another event arrives after that (from the input thread). The next wait must
  // not sleep past it: it returns without asking the host for anything.
  host().Script([&] { machine().mouse().Deliver(5, 5, 0); });
  pc::WaitForInputEvent();
  EXPECT_EQ(host().script_left(), 0u);
  machine().mouse().Deliver(6, 5, 1);
  pc::WaitForInputEvent();  // with nothing scripted, a blocking wait would end the program
  machine().keyboard().Deliver(CharKey('k'));  // the same for a key arriving during the pass
  pc::WaitForInputEvent();
  EXPECT_EQ(KeyboardPoll(), CharKey('k'));
}

TEST_F(KeyboardTest, KeysFromAnotherThreadArriveWhole) {
  std::thread host_thread([&] {
    for (int i = 0; i < 200; ++i) Type(CharKey(char('0' + i % 10)));
  });
  host_thread.join();
  EXPECT_EQ(machine().keyboard().arrivals(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(KeyboardPoll(), CharKey(char('0' + i % 10)));
}

TEST_F(KeyboardTest, FullBufferDropsFurtherKeys) {
  for (size_t i = 0; i < pc::KeyboardBuffer::kCapacity + 5; ++i) Type(CharKey('z'));
  EXPECT_EQ(machine().keyboard().waiting(), pc::KeyboardBuffer::kCapacity);
}

}  // namespace

}  // namespace vorn
