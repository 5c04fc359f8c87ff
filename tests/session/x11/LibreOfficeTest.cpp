// Spoken commands in LibreOffice Writer with its own X11 back end (the one it uses without
// a desktop-integration package): it owns the clipboard and PRIMARY over another X
// connection than its window's, in the same process, pastes for a while from the list of
// formats it was last told, without asking again, and may answer the copy probe after the
// probe's own wait. Ten words in a row, each selected with Shift+Ctrl+Right or a double
// click, the hotkey pressed at once and a command spoken over it for as long as a user says
// it: the word becomes the command's result, each time, and the user's clipboard (a text,
// its markup and an image) is whole afterwards. What Writer holds is read back after each
// as a user would select it all, from the selection that leaves the clipboard alone.
// Then, on either back end (its own and GTK 3), the user's own paste at once after a command:
// what Writer pasted is read from the document it saves.
#include "WritingDesktop.h"

#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <csignal>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString writerDocumentName = QStringLiteral("velmo-commands.fodt");
const QStringList writerWords = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};
const QString writerLastWord = QStringLiteral("lambda");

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

// One word a paragraph, in a colour nothing else on the screen has, where a double click
// finds it; the cursor at the start once opened.
QByteArray writerDocument()
{
    QByteArray paragraphs;
    for (const QString &word : writerWords + QStringList{writerLastWord})
        paragraphs += "<text:p text:style-name=\"Word\">" + word.toUtf8() + "</text:p>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="Word" style:family="paragraph"><style:text-properties fo:color="#ff0000" fo:font-size="20pt"/></style:style></office:automatic-styles>
<office:body><office:text>)"
        + paragraphs + "</office:text></office:body></office:document>\n";
}

// What a saved document holds: each paragraph's text, and the colour of each image in it
// (its top left pixel).
struct WriterDocument {
    QStringList paragraphs;
    QStringList images;
    bool operator==(const WriterDocument &) const = default;
};

void PrintTo(const WriterDocument &document, std::ostream *out)
{
    *out << "{ paragraphs \"" << document.paragraphs.join(QLatin1Char('|')).toStdString() << "\", images ["
         << document.images.join(QStringLiteral(", ")).toStdString() << "] }";
}

// The flat document Writer saves: its body's paragraphs (not those of a frame's text) and
// the images it embeds; none while it is not whole (still being written).
std::optional<WriterDocument> parsedDocument(const QByteArray &xml)
{
    WriterDocument document;
    QXmlStreamReader reader(xml);
    int framesOpen = 0;
    bool inParagraph = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QStringView name = reader.qualifiedName();
        if (reader.isStartElement() && name == u"draw:frame") {
            ++framesOpen;
        } else if (reader.isEndElement() && name == u"draw:frame") {
            --framesOpen;
        } else if (reader.isStartElement() && name == u"text:p" && framesOpen == 0) {
            document.paragraphs.append(QString());
            inParagraph = true;
        } else if (reader.isEndElement() && name == u"text:p" && framesOpen == 0) {
            inParagraph = false;
        } else if (reader.isCharacters() && inParagraph && framesOpen == 0) {
            document.paragraphs.last() += reader.text();
        } else if (reader.isStartElement() && name == u"office:binary-data") {
            const QImage image = QImage::fromData(QByteArray::fromBase64(reader.readElementText().toLatin1()));
            document.images.append(image.isNull() ? QStringLiteral("(not an image)") : image.pixelColor(0, 0).name());
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return document;
}

// Writer on one of its back ends ("gen": its own X11 one; "gtk3"), a fresh profile, the
// document open and focused.
class Writer {
public:
    explicit Writer(const QString &backEnd = QStringLiteral("gen"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("profile/user"));
        QFile profile(m_dir.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
        QFile file(m_dir.filePath(writerDocumentName));
        const QByteArray document = writerDocument();
        if (!profile.open(QIODevice::WriteOnly) || profile.write(writerQuietProfile) != writerQuietProfile.size()
            || !file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
            return;
        profile.close();
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), backEnd);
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

    // Selects the `index`th word with the keyboard.
    bool selectWord(int index)
    {
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"),
                            QStringLiteral("ctrl+Home")};
        for (int i = 0; i < index; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("shift+ctrl+Right");
        return xdotool(keys);
    }

    // Finds where each word is on the screen once the document shows, laid out (a busy
    // Writer may still be moving it): the same places in two looks. No word is selected
    // meanwhile: a selected word shows in other colours.
    bool findWords()
    {
        if (!xdotool({"key", "ctrl+Home"}))
            return false;
        return waitUntil([&] {
            const QList<QPoint> before = m_wordPlaces;
            return lookForWords() && m_wordPlaces == before;
        });
    }

    // The middle of each line of the words' colour that starts at the page's margin, as every
    // word does: the toolbars and the status bar show icons in that colour too (the status
    // bar's once the document is modified, which a busy Writer may show late).
    bool lookForWords()
    {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const auto isWords = [&](int x, int y) {
            const QColor colour = screen.pixelColor(x, y);
            return colour.red() > 200 && colour.green() < 80 && colour.blue() < 80;
        };
        QList<QRect> lines;
        std::optional<QRect> line;
        for (int y = 0; y < screen.height(); ++y) {
            int left = screen.width();
            int right = -1;
            for (int x = 0; x < screen.width(); ++x) {
                if (isWords(x, y)) {
                    left = std::min(left, x);
                    right = x;
                }
            }
            if (right >= 0)
                line = line ? line->united(QRect(left, y, right - left + 1, 1)) : QRect(left, y, right - left + 1, 1);
            else if (line)
                lines.append(*std::exchange(line, std::nullopt));
        }
        const auto startsAt = [](const QRect &line, int margin) { return std::abs(line.left() - margin) <= 8; };
        const auto atMargin = [&](int margin) {
            return std::count_if(lines.begin(), lines.end(), [&](const QRect &line) { return startsAt(line, margin); });
        };
        const auto margin = std::max_element(lines.begin(), lines.end(), [&](const QRect &a, const QRect &b) {
            return atMargin(a.left()) < atMargin(b.left());
        });
        m_wordPlaces.clear();
        for (const QRect &word : lines) {
            if (margin != lines.end() && startsAt(word, margin->left()))
                m_wordPlaces.append(word.center());
        }
        return m_wordPlaces.size() == writerWords.size() + 1;
    }

    // Selects the `index`th word with a double click, as found by findWords().
    bool doubleClickWord(int index)
    {
        const QPoint place = m_wordPlaces.value(index);
        return xdotool({"mousemove", QString::number(place.x()), QString::number(place.y()), "click", "--repeat", "2",
                        "--delay", "80", "1"});
    }

    // Stops the office, as a busy one stands still, or lets it go on.
    bool setBusy(bool busy) { return m_office > 0 && ::kill(pid_t(m_office), busy ? SIGSTOP : SIGCONT) == 0; }

    // The document's text once it is `expected`, as select all shows it in the PRIMARY
    // selection (the clipboard stays the user's); what it is else. The selection is dropped
    // after: a click into a selection would start dragging it.
    std::optional<QString> text(const QString &expected)
    {
        if (!xdotool({"key", "ctrl+a"}))
            return std::nullopt;
        std::optional<QString> text;
        waitUntil([&] {
            std::optional<ClipboardContents> read;
            runAsAnotherProgram([&] {
                X11SelectionReader primary(QByteArrayLiteral("PRIMARY"));
                read = primary.read(X11SelectionReader::Formats::text,
                                    {std::chrono::seconds(5), std::chrono::seconds(5), qsizetype(1) << 20});
            });
            for (const auto &[format, bytes] : read ? read->formats : QList<std::pair<QString, QByteArray>>())
                text = QString::fromUtf8(bytes).trimmed();
            return text == expected;
        }, 10000);
        if (!xdotool({"key", "ctrl+Home"}))
            return std::nullopt;
        return text;
    }

    // The document once saved as it is now, when it is `expected`; what it held last else
    // (a paste may still be on its way: it is saved again until a while has passed).
    std::optional<WriterDocument> saved(const WriterDocument &expected)
    {
        const QString path = m_dir.filePath(writerDocumentName);
        std::optional<WriterDocument> document;
        const auto savedAsExpected = [&] {
            QFile file(path);
            document = file.open(QIODevice::ReadOnly) ? parsedDocument(file.readAll()) : std::nullopt;
            return document == expected;
        };
        waitUntil([&] { return xdotool({"key", "ctrl+s"}) && waitUntil(savedAsExpected, 2000); }, 15000);
        return document;
    }

    // The user has copied in Writer before: its first copy, which loads its clipboard code,
    // takes seconds on a busy machine. A Writer still opening its document may not take the
    // keys at all: nothing is copied, and the user selects and copies again.
    bool userHasCopiedTheFirstWord()
    {
        const auto copiedTheFirstWord = [] {
            std::optional<ClipboardContents> read;
            runAsAnotherProgram([&] { read = readWholeClipboard(); });
            return read && std::any_of(read->formats.begin(), read->formats.end(), [](const auto &format) {
                       return format.first == QLatin1String("text/plain") && format.second.trimmed() == "alpha";
                   });
        };
        return waitUntil(
            [&] { return selectWord(0) && xdotool({"key", "ctrl+c"}) && waitUntil(copiedTheFirstWord, 15000); });
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_window;
    qint64 m_office = 0;
    QList<QPoint> m_wordPlaces;
};

QJsonObject writerRequestBody(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The user says "make it upper case": a command gets its selection in upper case; a
// dictation its own words, which must never replace the selection.
void answerUpperCaseCommands(WritingDesktop &desktop)
{
    desktop.classic.transcript = QStringLiteral("make it upper case");
    desktop.backend.route("POST", "/api/text/process", [](const HttpRequest &request) {
        const QJsonObject body = writerRequestBody(request);
        const QString text = body["task"] == "command" ? body["selectedText"].toString().toUpper()
                                                       : QStringLiteral("Make it upper case.");
        return HttpResponse::json(200, QJsonDocument(QJsonObject{{"text", text}, {"action", "edit"}}).toJson());
    });
}

// As long as a user takes to say it: 1.2 s of 16 kHz 16-bit mono.
QByteArray commandSpeech()
{
    QByteArray speech = synthesizedSpeech(QStringLiteral("make it upper case"));
    if (speech.size() > 16000)
        speech.append(std::max<qsizetype>(0, 38400 - speech.size()), '\0');
    return speech;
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

    // The copy probe waits as long as the app's does: a copy Writer makes later still counts.
    WritingDesktop desktop(WritingDesktop::Protocol::doubao, WritingDesktop::Bubble::hidden);
    answerUpperCaseCommands(desktop);
    const QByteArray speech = commandSpeech();
    ASSERT_GT(speech.size(), 16000) << "espeak-ng and sox produced no speech";

    Writer writer;
    ASSERT_TRUE(writer.waitUntilFocused());
    ASSERT_TRUE(writer.userHasCopiedTheFirstWord());
    // Then copied a text, its markup and an image elsewhere.
    ScriptedClipboardOwner user({{"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", png}},
                                ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    // The user selects a word with the keyboard or a double click, presses the hotkey at
    // once and speaks.
    ASSERT_TRUE(writer.findWords());
    for (int run = 0; run < int(writerWords.size()); ++run) {
        SCOPED_TRACE("command " + std::to_string(run + 1));
        ASSERT_TRUE(run % 2 == 0 ? writer.selectWord(run) : writer.doubleClickWord(run));
        ASSERT_TRUE(desktop.dictate(speech));
        ASSERT_TRUE(desktop.waitForOutcome());
        const auto requests = desktop.backend.requestsTo("/api/text/process");
        ASSERT_EQ(requests.size(), size_t(run + 1));
        EXPECT_EQ(writerRequestBody(requests.back())["task"], "command");
        EXPECT_EQ(writerRequestBody(requests.back())["selectedText"].toString().trimmed(), writerWords[run]);
        // The user moves on: the clipboard is theirs again, whole.
        EXPECT_TRUE(desktop.desktop.userActsAgain());
        EXPECT_TRUE(usersClipboardIsWhole());
        QStringList document = writerWords;
        for (int done = 0; done <= run; ++done)
            document[done] = document[done].toUpper();
        const QString expected = (document + QStringList{writerLastWord}).join(QLatin1Char('\n'));
        EXPECT_EQ(writer.text(expected), expected);
        EXPECT_TRUE(usersClipboardIsWhole());
    }

    // Writer busy as the hotkey is pressed: it cannot show that it holds the selection, so
    // no copy key is sent (one it handled late could only do harm) and the session is a
    // dictation; the user's clipboard stays whole once Writer answers again.
    ASSERT_TRUE(writer.selectWord(int(writerWords.size())));
    ASSERT_TRUE(writer.setBusy(true));
    EXPECT_EQ(desktop.desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.desktop.service.isWatchingForALateCopy());
    ASSERT_TRUE(writer.setBusy(false));
    EXPECT_TRUE(waitUntil(usersClipboardIsWhole));
    const QString expected = writerWords.join(QLatin1Char('\n')).toUpper() + QLatin1Char('\n') + writerLastWord;
    EXPECT_EQ(writer.text(expected), expected);
    EXPECT_TRUE(usersClipboardIsWhole());
}

namespace {

// The user's clipboard, as the program they copied it in lists it.
struct WriterPasteCase {
    std::string name;
    QString backEnd;
    QList<std::pair<QByteArray, QByteArray>> usersClipboard;
};

void PrintTo(const WriterPasteCase &c, std::ostream *out)
{
    *out << c.name;
}

// On `backEnd`, the user's clipboard an image alone, or a text and an image.
std::vector<WriterPasteCase> writerPasteCases(const QString &backEnd)
{
    const QByteArray png = smallPng(Qt::blue);
    const QList<std::pair<QByteArray, QByteArray>> imageAlone{{"image/png", png}};
    const QList<std::pair<QByteArray, QByteArray>> textAndImage{{"UTF8_STRING", "caption"}, {"image/png", png}};
    const std::string name = backEnd == QLatin1String("gen") ? "Gen" : "Gtk3";
    return {{name + "ImageAlone", backEnd, imageAlone}, {name + "TextAndImage", backEnd, textAndImage}};
}

// How soon a user answers what they see, at the quickest.
constexpr int usersAnswerMs = 250;

} // namespace

class LibreOfficeWriterUsersPaste : public testing::TestWithParam<WriterPasteCase> {};

// A command on a selected word, and the user's own Ctrl+V as soon as they see the result:
// it pastes what they copied, their image (with a text beside it too, as Writer pastes such
// a clipboard), after the result, which is there once.
TEST_P(LibreOfficeWriterUsersPaste, PressedAsTheResultShowsGivesWhatTheyCopied)
{
    VELMO_REQUIRE_NONE_MISSING(missingWriter());
    WritingDesktop desktop(WritingDesktop::Protocol::doubao, WritingDesktop::Bubble::hidden);
    answerUpperCaseCommands(desktop);
    const QByteArray speech = commandSpeech();
    ASSERT_GT(speech.size(), 16000) << "espeak-ng and sox produced no speech";

    Writer writer(GetParam().backEnd);
    ASSERT_TRUE(writer.waitUntilFocused());
    ASSERT_TRUE(writer.userHasCopiedTheFirstWord());
    ScriptedClipboardOwner user(GetParam().usersClipboard, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));

    ASSERT_TRUE(writer.selectWord(0));
    ASSERT_TRUE(desktop.dictate(speech));
    // The result shows as the session ends.
    ASSERT_TRUE(desktop.waitForOutcome());
    const auto requests = desktop.backend.requestsTo("/api/text/process");
    ASSERT_EQ(requests.size(), size_t(1));
    ASSERT_EQ(writerRequestBody(requests.back())["selectedText"].toString().trimmed(), writerWords[0]);
    waitUntil([] { return false; }, usersAnswerMs);
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));

    QStringList paragraphs = writerWords + QStringList{writerLastWord};
    paragraphs[0] = paragraphs[0].toUpper();
    const WriterDocument expected{paragraphs, {QColor(Qt::blue).name()}};
    EXPECT_EQ(writer.saved(expected), expected);
}

// Only on GTK: on its own back end Writer pastes for a second or two from the list of
// formats it was told last, without asking again, so the user's paste that soon asks only
// for the text our paste's list named (the README tells what it pastes then).
INSTANTIATE_TEST_SUITE_P(Gtk3, LibreOfficeWriterUsersPaste, ::testing::ValuesIn(writerPasteCases("gtk3")),
                         [](const auto &info) { return info.param.name; });
