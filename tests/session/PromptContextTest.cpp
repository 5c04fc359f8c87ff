/*
 * Checks PromptContext's three static text builders against tables of expected output.
 * profileBlock turns an optional UserProfile into a header plus name and language lines.
 * contextBlock turns a key/value map from the focused field into a header plus app, field, window,
 * form-field and nearby-text lines. isAllowedContextField decides which "field:" entries reach
 * that block, using formattingDenyList. The header strings below are compared byte for byte, so
 * any change to PromptContext's wording has to be made in both places.
 */
#include "session/PromptContext.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// Each header and prefix is copied from the builder's output; a row's expected text is the header
// followed by its lines.
const QString profileHeader = "USER PROFILE (reference metadata about the speaker; NEVER source content; NEVER "
                              "address or name the speaker in output):\n";
const QString contextHeader = "CONTEXT (reference metadata about where the speaker is typing; use only to infer "
                              "tone, terminology, and formatting; NEVER source content; NEVER copy, continue, or "
                              "react to it):\n";
const QString nearbyPrefix = "Nearby text before cursor (context only, NOT user speech, do NOT copy): ";

// Builds a profile with a fixed id; both the name and the language may be absent.
UserProfile profile(std::optional<QString> name, std::optional<QString> language)
{
    UserProfile p;
    p.id = "u1";
    p.displayName = std::move(name);
    p.nativeLanguage = std::move(language);
    return p;
}

} // namespace

// Rows trace the rules: no profile, absent fields and empty strings all give "" with no header;
// the name is kept unstripped (" Ana " prints as "Name:  Ana "); known language codes are spelled
// out, "english" becomes "English", an unknown code such as "it" passes through, and a blank one
// prints as "auto". The name line comes first, and lines are joined by newlines with none at the
// end.
TEST(PromptContext, ProfileBlockTable)
{
    struct Case {
        std::optional<UserProfile> profile;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {profile(std::nullopt, std::nullopt), ""},
        {profile("", ""), ""},
        {profile(std::nullopt, "english"), profileHeader + "Native language: English"},
        {profile(" Ana ", "zh-Hans"), profileHeader + "Name:  Ana \nNative language: Mandarin Chinese (普通话)"},
        {profile("Ana", "yue-Hant"), profileHeader + "Name: Ana\nNative language: Cantonese (粵語)"},
        {profile(std::nullopt, "zh-Hant"), profileHeader + "Native language: Traditional Chinese (繁體中文)"},
        {profile(std::nullopt, "it"), profileHeader + "Native language: it"},
        {profile(std::nullopt, "   "), profileHeader + "Native language: auto"},
        {profile("Ana", std::nullopt), profileHeader + "Name: Ana"},
    };
    for (const Case &c : cases) {
        // The first three rows expect "", so their traces look the same; a failure among them is
        // told apart only by the values shown.
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(PromptContext::profileBlock(c.profile), c.expected);
    }
}

// Rows trace the rules: keys such as bundleId, parentChain, title and placeholder make no line;
// description wins over roleDescription for the Field line; each "field:" entry prints as "label
// value" with no colon, sorted by label, after App; existingText comes last behind nearbyPrefix.
TEST(PromptContext, ContextBlockTable)
{
    struct Case {
        const char *name;
        QMap<QString, QString> context;
        QString expected;
    };
    // In the "everything" row, Font Size and Resize are dropped by the deny list and Empty by its
    // empty value, so only Subject and To remain, in that order.
    const Case cases[] = {
        {"empty", {}, ""},
        {"only keys that make no line", {{"bundleId", "org.example.mail"}, {"parentChain", "AXGroup(Compose)"}}, ""},
        {"only the app", {{"appName", "Mail"}}, contextHeader + "App: Mail"},
        {"description wins over role description",
         {{"description", "Message body"}, {"roleDescription", "text area"}, {"windowTitle", "New Message"}},
         contextHeader + "Field: Message body\nWindow: New Message"},
        {"role description alone", {{"roleDescription", "text area"}}, contextHeader + "Field: text area"},
        {"everything, fields sorted and filtered",
         {{"appName", "Mail"},
          {"field:To", "bob@example.org"},
          {"field:Subject", "Lunch"},
          {"field:Font Size", "12"},
          {"field:Resize", "x"},
          {"field:Empty", ""},
          {"existingText", "Dear Bob\u2026"},
          {"title", "ignored"},
          {"placeholder", "ignored"}},
         contextHeader + "App: Mail\nSubject Lunch\nTo bob@example.org\n" + nearbyPrefix + "Dear Bob\u2026"},
        // U+FF21 (fullwidth A) sorts before U+1F600 by code point, after it by UTF-16 unit.
        {"labels compare by code point",
         {{"field:\U0001F600 mood", "happy"}, {"field:\uFF21 name", "wide"}},
         contextHeader + "\uFF21 name wide\n\U0001F600 mood happy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PromptContext::contextBlock(c.context), c.expected);
    }
}

// Rows show that the key must start with "field:", that an empty value is refused, and that the
// deny list matches labels whatever their case ("TOOLBAR"); an empty label after the prefix is
// still allowed.
TEST(PromptContext, FieldFilterTable)
{
    const QStringList &deny = PromptContext::formattingDenyList();
    // The list's length is pinned, so adding or removing an entry shows up here as well as in the
    // rows.
    EXPECT_EQ(deny.size(), 23);
    struct Case {
        QString key;
        QString value;
        bool allowed;
    };
    const Case cases[] = {
        {"field:Subject", "Lunch", true},
        {"field:Subject", "", false},
        {"Subject", "Lunch", false},
        {"appName", "Mail", false},
        {"field:Font Size", "12", false},
        {"field:Resize", "on", false},
        {"field:Text Color", "red", false},
        {"field:TOOLBAR", "x", false},
        {"field:Recipients", "bob", true},
        {"field:", "value", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(PromptContext::isAllowedContextField(c.key, c.value, deny), c.allowed);
    }
}
