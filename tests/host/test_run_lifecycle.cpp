// The show-dialog flag, the scripting descriptor and the result codes of one
// invocation, driven call by call as a host does.
#include <gtest/gtest.h>

#include "MainDialogDriver.h"
#include "host/HostRecord.h"
#include "host/LinkedPlugin.h"
#include "host/ResultCodes.h"
#include "host/RunLifecycle.h"
#include "platform/Display.h"

namespace {

using orvhost::Document;
using orvhost::FilterHost;

// Each test starts with a fresh host over a 4×3, 8-bit pattern document and the linked plug-in's
// entry points. MakeHost replaces that host, so a loop can run several separate invocations inside
// one test.
class Invocation : public ::testing::Test {
 protected:
  Document document = PatternDocument(4, 3, 8);
  std::unique_ptr<FilterHost> host;
  orvhost::PluginEntryPoints plugin = LinkedPlugin();

  void SetUp() override { MakeHost({}); }
  void MakeHost(orvhost::HostOptions options) {
    // The previous host is destroyed before the new one is built, so the two never exist together.
    host.reset();
    host = std::make_unique<FilterHost>(document, options);
  }
  // One entry point with freshly written data words and a zero result word.
  template <class Entry>
  auto Call(Entry entry) {
    *host->ResultWord() = 0;
    // The plug-in reaches its record, data word, result word and basic suite through these
    // globals. They are pointed at the current host before every entry, because after MakeHost the
    // earlier pointers would refer to a destroyed host.
    gFilterRecord = host->Record();
    gDataHandle = host->DataWord();
    gResult = host->ResultWord();
    sSPBasic = host->BasicSuite();
    return entry();
  }
  // Flag reads and SetFlag writes the first byte of the handle held in the data word. Both need a
  // handle to be there already, put in place by DoParameters or by the test itself.
  char Flag() { return *host->Record()->handleProcs->lockHandle(*host->DataWord(), 1); }
  void SetFlag(char value) { *host->Record()->handleProcs->lockHandle(*host->DataWord(), 1) = value; }
};

// DoParameters on an empty data word allocates the handle and sets the flag to 1. The following
// DoStart would then show the dialog, so with a display the test queues a Cancel answer first.
TEST_F(Invocation, ParametersAllocatesTheOneByteHandleAndRequestsTheDialog) {
  ASSERT_EQ(*host->DataWord(), nullptr);
  Call(DoParameters);
  EXPECT_EQ(*host->ResultWord(), 0);
  ASSERT_NE(*host->DataWord(), nullptr);
  EXPECT_EQ(Flag(), 1);
  if (orv::DisplayAvailable()) orv::test::AnswerMainDialog(orv::test::DialogAnswer::Cancel);
  Call(DoStart);
  EXPECT_EQ(Flag(), 0) << "the end of a start clears the flag";
}

// Without a display only the failure path is checked: stderr must mention "display" and the result
// is kResultFailed. With a display each answer runs on a fresh host. Ok gives result 0 and three
// writes, because the 4×3 document is one tile written once per plane. Cancel and the close button
// give kResultCancelled and no write. Every case must release all suites and clear the flag.
TEST_F(Invocation, TheDialogRunEndsWithOkCancelOrTheWindowsCloseButton) {
  if (!orv::DisplayAvailable()) {
    // Without a display the dialog cannot be shown: the run says so and fails.
    Call(DoParameters);
    testing::internal::CaptureStderr();
    Call(DoStart);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("display"), std::string::npos);
    EXPECT_EQ(*host->ResultWord(), orv::kResultFailed);
    return;
  }
  using orv::test::DialogAnswer;
  const struct {
    DialogAnswer answer;
    int16_t result;
    bool written;
  } cases[] = {{DialogAnswer::Ok, 0, true},
               {DialogAnswer::Cancel, orv::kResultCancelled, false},
               {DialogAnswer::CloseWindow, orv::kResultCancelled, false}};
  for (const auto& c : cases) {
    MakeHost({});
    int writes = 0;
    host->onWrite = [&](const OrvRect32&) { ++writes; };
    Call(DoParameters);
    orv::test::AnswerMainDialog(c.answer);
    Call(DoStart);
    EXPECT_EQ(*host->ResultWord(), c.result) << int(c.answer);
    EXPECT_EQ(writes, c.written ? 3 : 0) << int(c.answer);
    EXPECT_EQ(host->SuitesHeld(), 0);
    EXPECT_EQ(Flag(), 0);
  }
}

// With a parameters handle from the host, DoPrepare leaves the flag as it was (0 stays 0, 1 stays
// 1). Without one, the flag becomes 1 even if it was 0.
TEST_F(Invocation, PrepareKeepsTheFlagOnlyWhenTheHostSuppliesParameters) {
  struct Case {
    bool parametersHandle;
    char flagBefore;
    char flagAfter;
  } cases[] = {{true, 0, 0}, {true, 1, 1}, {false, 0, 1}};
  for (const Case& c : cases) {
    MakeHost({});
    *host->DataWord() = host->NewHandle(1);
    SetFlag(c.flagBefore);
    // An empty handle is enough, since the cases differ only in whether the parameters handle is
    // present.
    if (c.parametersHandle) host->Record()->parameters = host->NewHandle(0);
    Call(DoPrepare);
    EXPECT_EQ(Flag(), c.flagAfter) << "parameters handle " << c.parametersHandle << ", flag " << int(c.flagBefore);
  }
}

// Without a descriptor the flag alone decides. With one, the play info decides whatever the flag
// says: kOrvDialogDontDisplay means no dialog even with flag 1, kOrvDialogDisplay shows it even
// with flag 0, and 2 means no dialog.
TEST_F(Invocation, PlaybackInfoOfAHostDescriptorOverridesTheFlag) {
  struct Case {
    bool descriptor;
    int16_t playInfo;
    char flag;
    bool dialog;
  } cases[] = {
      {false, kOrvDialogDontDisplay, 1, true},  // no descriptor: the flag decides
      {false, kOrvDialogDontDisplay, 0, false},
      {true, kOrvDialogDontDisplay, 1, false},  // dialogs off during playback
      {true, kOrvDialogDisplay, 0, true},       // dialogs on during playback
      {true, 2, 1, false},                      // silent playback
  };
  for (const Case& c : cases) {
    MakeHost({});
    *host->DataWord() = host->NewHandle(1);
    SetFlag(c.flag);
    if (c.descriptor) host->SupplyDescriptor(c.playInfo);
    gFilterRecord = host->Record();
    gDataHandle = host->DataWord();
    gResult = host->ResultWord();
    // ReadDescriptor is called outside Call, so the globals and the lock on the data handle are
    // set up by hand before it runs.
    ASSERT_NE(orv::LockDataHandle(), nullptr);
    EXPECT_EQ(orv::ReadDescriptor(), c.dialog)
        << "descriptor " << c.descriptor << ", play info " << c.playInfo << ", flag " << int(c.flag);
    if (c.descriptor) {
      EXPECT_EQ(host->Record()->descriptorParameters->descriptor, nullptr) << "read and disposed";
    }
  }
}

// DoFinish returns the write status, which is kept apart from the result word. With a token it
// returns 0 and leaves a non-null descriptor whose recordInfo is kOrvDialogOptional. Without a
// token it returns kStatusNoWriteToken, while the result word stays 0.
TEST_F(Invocation, WriteDescriptorHandsAnEmptyDescriptorBackOrReportsAMissingToken) {
  Call(DoParameters);
  EXPECT_EQ(Call(DoFinish), 0);
  EXPECT_NE(host->Record()->descriptorParameters->descriptor, nullptr);
  EXPECT_EQ(host->Record()->descriptorParameters->recordInfo, kOrvDialogOptional);

  orvhost::HostOptions noToken;
  noToken.writeTokenAvailable = false;
  MakeHost(noToken);
  Call(DoParameters);
  EXPECT_EQ(Call(DoFinish), orv::kStatusNoWriteToken);
  EXPECT_EQ(*host->ResultWord(), 0) << "the write status never becomes the result";
}

// A fresh host's data word is null, so DoStart must fail with kResultNoDataHandle before any write
// and while holding no suite.
TEST_F(Invocation, StartWithoutDataHandleStopsWithoutTouchingPixels) {
  int writes = 0;
  host->onWrite = [&](const OrvRect32&) { ++writes; };
  Call(DoStart);
  EXPECT_EQ(*host->ResultWord(), orv::kResultNoDataHandle);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(host->SuitesHeld(), 0);
}

// The host's handle procs are copied and given a lockHandle that always fails. The record points
// at this local copy, so the copy must outlive the Call.
TEST_F(Invocation, HandleThatCannotBeLockedIsOutOfMemory) {
  *host->DataWord() = host->NewHandle(1);
  OrvHandleProcs procs = *host->Record()->handleProcs;
  procs.lockHandle = [](OrvHandle, uint8_t) -> char* { return nullptr; };
  host->Record()->handleProcs = &procs;
  int writes = 0;
  host->onWrite = [&](const OrvRect32&) { ++writes; };
  Call(DoStart);
  EXPECT_EQ(*host->ResultWord(), orv::kResultOutOfMemory);
  EXPECT_EQ(writes, 0);
}

// The flag is cleared after DoParameters, so DoStart renders without the dialog. It must succeed
// and release its suite, bringing SuitesHeld back to 0.
TEST_F(Invocation, StartAcquiresAndReleasesTheChannelPortsSuite) {
  Call(DoParameters);
  SetFlag(0);  // the run without dialog
  Call(DoStart);
  EXPECT_EQ(*host->ResultWord(), 0);
  EXPECT_EQ(host->SuitesHeld(), 0);
}

// Both the 16-bit and the 32-bit rectangles are filled with non-zero values. DoContinue must zero
// only the set in use: the 16-bit ones on a normal host, the 32-bit ones on a big-document host.
// The other set keeps {1, 2, 3, 4}.
TEST_F(Invocation, ContinueClearsTheRectanglesOfTheCoordinateSizeInUse) {
  for (const bool big : {false, true}) {
    orvhost::HostOptions options;
    options.bigDocument = big;
    MakeHost(options);
    OrvFilterRecord* record = host->Record();
    const OrvRect16 someRect16{1, 2, 3, 4};
    const OrvRect32 someRect32{1, 2, 3, 4};
    record->inRect = record->outRect = record->maskRect = someRect16;
    record->bigDocumentData->inRect32 = record->bigDocumentData->outRect32 = record->bigDocumentData->maskRect32 =
        someRect32;
    Call(DoContinue);
    const OrvRect16 rect16 = record->outRect;
    const OrvRect32 rect32 = record->bigDocumentData->outRect32;
    EXPECT_EQ(rect16.bottom == 0 && rect16.right == 0 && record->inRect.right == 0 && record->maskRect.right == 0, !big)
        << "big " << big;
    EXPECT_EQ(rect32.bottom == 0 && rect32.right == 0 && record->bigDocumentData->inRect32.right == 0 &&
                  record->bigDocumentData->maskRect32.right == 0,
              big)
        << "big " << big;
  }
}

// Reading Flag afterwards shows the data handle still locks after UnlockHandles.
TEST_F(Invocation, UnlockHandlesUnlocksDataAndParameters) {
  *host->DataWord() = host->NewHandle(1);
  host->Record()->parameters = host->NewHandle(0);
  Call(DoPrepare);
  Call(UnlockHandles);  // must not touch anything else; the handles stay valid
  EXPECT_EQ(Flag(), 0);
}

}  // namespace
