// Spoken commands in LibreOffice Writer with its own X11 back end (the one it uses without
// a desktop-integration package): it owns the clipboard and PRIMARY over another X
// connection than its window's, in the same process. A word selected with Shift+Ctrl+Right
// and a command spoken over it: the word becomes the command's result, each time, and the
// user's clipboard (a text, its markup and an image) is whole afterwards, also where Writer
// copies only after the copy probe gave up. What Writer holds is read back as a user would:
// select all and copy.
#include "WritingDesktop.h"

#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString writerDocumentName = QStringLiteral("velmo-commands.fodt");
const QStringList writerWords = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};

std::optional<QString> missingWriter()
{
    if (auto missing = missingWritingDesktop())
        return missing;
    if (auto missing = missingX11Desktop())
        return missing;
    return missingProgram(QStringLiteral("soffice"));
}

// A profile that starts with neither the first-start dialogs nor a document recovery.
const QByteArray writerQuietProfile = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
</oor:items>
)";

// One paragraph, the cursor at its start once opened.
const QByteArray writerDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>alpha beta gamma delta</text:p></office:text></office:body></office:document>
)";

// Writer on its own X11 back end, a fresh profile, the document open and focused.
class Writer {
public:
    Writer()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("profile/user"));
        QFile profile(m_dir.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
        QFile file(m_dir.filePath(writerDocumentName));
        if (!profile.open(QIODevice::WriteOnly) || profile.write(writerQuietProfile) != writerQuietProfile.size()
            || !file.open(QIODevice::WriteOnly) || file.write(writerDocument) != writerDocument.size())
            return;
        profile.close();
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("soffice"),
                        {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                         QStringLiteral("--nolockcheck"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_dir.filePath("profile")).toString(),
                         m_dir.filePath(writerDocumentName)});
    }
    ~Writer()
    {
        // The launcher waits for the office, which a fresh profile lets end at once.
        if (m_office > 0)
            ::kill(pid_t(m_office), SIGKILL);
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Its window shows the document and has the keyboard focus.
    bool waitUntilFocused()
    {
        return waitUntil(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), writerDocumentName});
                search.waitForFinished(10000);
                m_window = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
                if (m_window.isEmpty())
                    return false;
                QProcess pid;
                pid.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), m_window});
                pid.waitForFinished(10000);
                m_office = QString::fromLatin1(pid.readAllStandardOutput()).trimmed().toLongLong();
                return xdotool({"windowfocus", "--sync", m_window});
            },
            90000);
    }

    // Selects the `index`th word and the space after it, as a user does with the keyboard.
    bool selectWord(int index)
    {
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"),
                            QStringLiteral("ctrl+Home")};
        for (int i = 0; i < index; ++i)
            keys << QStringLiteral("ctrl+Right");
        keys << QStringLiteral("shift+ctrl+Right");
        return xdotool(keys);
    }

    // Stops the office, as a busy one stands still, or lets it go on.
    bool setBusy(bool busy) { return m_office > 0 && ::kill(pid_t(m_office), busy ? SIGSTOP : SIGCONT) == 0; }

    // The document's text, as select all and copy give it; the clipboard is Writer's after.
    std::optional<QString> text()
    {
        if (!xdotool({"key", "--delay", "50", "ctrl+a", "ctrl+c"}))
            return std::nullopt;
        std::optional<QString> text;
        waitUntil([&] {
            std::optional<ClipboardContents> read;
            runAsAnotherProgram([&] { read = readWholeClipboard(); });
            for (const auto &[format, bytes] : read ? read->formats : QList<std::pair<QString, QByteArray>>()) {
                // Until Writer's copy has come, the user's clipboard is there.
                if (format == QLatin1String("text/plain") && bytes != "caption")
                    text = QString::fromUtf8(bytes).trimmed();
            }
            return text.has_value();
        }, 10000);
        return text;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_window;
    qint64 m_office = 0;
};

QJsonObject writerRequestBody(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST(LibreOfficeWriter, ACommandOnASelectedWordReplacesItWithTheResultEachTime)
{
    VELMO_REQUIRE_NONE_MISSING(missingWriter());
    const QByteArray png = smallPng(Qt::blue);
    const ClipboardContents users{{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", png}}};
    const auto usersClipboardIsWhole = [&] {
        std::optional<ClipboardContents> read;
        return runAsAnotherProgram([&] { read = readWholeClipboard(); }) && read
               && differenceBetween(users, *read) == std::nullopt;
    };

    // The copy probe waits long enough for Writer on a busy machine: what is checked is whose
    // copy it is, not how fast Writer makes it.
    WritingDesktop desktop(WritingDesktop::Protocol::doubao, WritingDesktop::Bubble::hidden,
                           RealDesktop::patientCopyProbe);
    desktop.classic.transcript = QStringLiteral("make it upper case");
    // A command gets its selection in upper case; a dictation its own words, which must never
    // replace the selection.
    desktop.backend.route("POST", "/api/text/process", [](const HttpRequest &request) {
        const QJsonObject body = writerRequestBody(request);
        const QString text = body["task"] == "command" ? body["selectedText"].toString().toUpper()
                                                       : QStringLiteral("Make it upper case.");
        return HttpResponse::json(200, QJsonDocument(QJsonObject{{"text", text}, {"action", "edit"}}).toJson());
    });
    const QByteArray speech = synthesizedSpeech(QStringLiteral("make it upper case"));
    ASSERT_GT(speech.size(), 16000) << "espeak-ng and sox produced no speech";

    Writer writer;
    ASSERT_TRUE(writer.waitUntilFocused());
    // The user has copied in Writer before: its first copy, which loads its clipboard code,
    // takes seconds on a busy machine.
    ASSERT_TRUE(writer.selectWord(0));
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    ASSERT_TRUE(waitUntil([&] {
        std::optional<ClipboardContents> read;
        runAsAnotherProgram([&] { read = readWholeClipboard(); });
        return read && read->formats.contains({QStringLiteral("text/plain"), QByteArray("alpha ")});
    }));
    // Then copied a text, its markup and an image elsewhere.
    ScriptedClipboardOwner user({{"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", png}},
                                ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    // Writer pastes from the list of formats it was told last for about two seconds, without
    // asking again: the user pauses a moment before speaking.
    const QByteArray pause(3 * 32000, '\0');
    for (int run = 0; run < int(writerWords.size()); ++run) {
        SCOPED_TRACE("command " + std::to_string(run + 1));
        ASSERT_TRUE(writer.selectWord(run));
        ASSERT_TRUE(desktop.dictate(pause + speech));
        ASSERT_TRUE(desktop.waitForOutcome());
        const auto requests = desktop.backend.requestsTo("/api/text/process");
        ASSERT_EQ(requests.size(), size_t(run + 1));
        EXPECT_EQ(writerRequestBody(requests.back())["task"], "command");
        EXPECT_EQ(writerRequestBody(requests.back())["selectedText"].toString().trimmed(), writerWords[run]);
        // The user moves on: the clipboard is theirs again, whole.
        EXPECT_TRUE(desktop.desktop.userActsAgain());
        EXPECT_TRUE(usersClipboardIsWhole());
    }

    // Writer busy as the hotkey is pressed: it cannot show that it holds the selection, so
    // no copy key is sent (one it handled late could only do harm) and the session is a
    // dictation; the user's clipboard stays whole once Writer answers again.
    ASSERT_TRUE(writer.selectWord(3));
    ASSERT_TRUE(writer.setBusy(true));
    EXPECT_EQ(desktop.desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.desktop.service.isWatchingForALateCopy());
    ASSERT_TRUE(writer.setBusy(false));
    EXPECT_TRUE(waitUntil(usersClipboardIsWhole));
    EXPECT_EQ(writer.text(), QStringLiteral("ALPHA BETA GAMMA delta"));
}
