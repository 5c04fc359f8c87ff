/*
 * Tests VelmoError's user-facing descriptions, its equality and what(). Kinds built from a
 * catalogue id put their message after a fixed prefix. networkError, apiError and inputTooLong
 * return their message unchanged. A separate test checks that every catalogue id these
 * descriptions use resolves to a translation.
 */
#include "foundation/VelmoError.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// One table row: the error as its factory builds it, and the exact text errorDescription() must
// return.
struct DescriptionCase {
    // Passed to SCOPED_TRACE, so a failure names the row it came from.
    const char *name;
    VelmoError error;
    QString expected;
};

} // namespace

TEST(VelmoError, DescriptionOfEveryCase)
{
    const std::vector<DescriptionCase> cases = {
        {"audioSetupFailed", VelmoError::audioSetupFailed("no microphone"), "Audio setup failed: no microphone"},
        {"asrFailed", VelmoError::asrFailed("socket closed"), "Speech recognition failed: socket closed"},
        {"llmFailed", VelmoError::llmFailed("empty reply"), "Text processing failed: empty reply"},
        {"configMissing", VelmoError::configMissing("API base URL not configured"),
         "Configuration missing: API base URL not configured"},
        {"permissionDenied", VelmoError::permissionDenied("microphone"), "Permission denied: microphone"},
        {"noTextSelected", VelmoError::noTextSelected(), "No text selected"},
        {"networkUnavailable", VelmoError::networkUnavailable(), "Network unavailable"},
        // Shown as they are, without any catalogue lookup.
        {"networkError", VelmoError::networkError("The request timed out."), "The request timed out."},
        {"apiError", VelmoError::apiError("HTTP 502: Bad Gateway"), "HTTP 502: Bad Gateway"},
        {"inputTooLong", VelmoError::inputTooLong("Selection is too long"), "Selection is too long"},
        {"networkError empty", VelmoError::networkError(""), ""},
        {"apiError with placeholder text", VelmoError::apiError("%1 of %2"), "%1 of %2"},
        // The message is substituted once: placeholders inside it stay literal.
        {"asrFailed with placeholder text", VelmoError::asrFailed("100% %1 %2"),
         "Speech recognition failed: 100% %1 %2"},
        {"configMissing empty", VelmoError::configMissing(""), "Configuration missing: "},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide failures in the rows after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.errorDescription(), c.expected);
    }
}

TEST(VelmoError, EveryLocalisedKeyIsInTheCatalogue)
{
    // qtTrId answers with the id itself when the catalogue lacks the key.
    for (const char *id : {"error.audioSetup %@", "error.asrFailed %@", "error.llmFailed %@",
                           "error.configMissing %@", "error.permissionDenied %@", "error.noTextSelected",
                           "error.networkUnavailable"}) {
        SCOPED_TRACE(id);
        // Returning the id unchanged means the lookup fell through, so any listed id that matches
        // itself is missing from the catalogue.
        EXPECT_NE(qtTrId(id), QString::fromLatin1(id));
    }
}

TEST(VelmoError, ValuesCompareByKindAndMessage)
{
    EXPECT_EQ(VelmoError::asrFailed("a"), VelmoError::asrFailed("a"));
    // Same kind with a different message compares unequal; the next line covers the same message
    // with a different kind.
    EXPECT_FALSE(VelmoError::asrFailed("a") == VelmoError::asrFailed("b"));
    EXPECT_FALSE(VelmoError::asrFailed("a") == VelmoError::llmFailed("a"));
    // what() joins the kind name and the message with ": ", giving "apiError: HTTP 500" here.
    EXPECT_STREQ(VelmoError::apiError("HTTP 500").what(), "apiError: HTTP 500");
}
