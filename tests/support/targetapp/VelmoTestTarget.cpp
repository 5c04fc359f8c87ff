// The application the user types into, for the tests on the real desktop: a mail composer
// with labelled To and Subject fields, a password field and a message body. It tells the
// test on standard output what happens, one line each:
//   ready                       its window is active and the chosen field has the focus
//   text <field> <base64>       a field's text changed (UTF-8)
//   clipboard <format>=<base64>;...   the answer to "clipboard" on standard input
//   hanging                     the answer to "hang <seconds>", before it stops answering
//   canvas key <sequence>       a key press reached the canvas
//   copied                      the canvas put its selection (or its line) on the clipboard
//   selected, dropped           the canvas's text was selected (Ctrl+A), the selection dropped (Escape)
//   focus-read <base64>         under --reads-on-focus, the clipboard's text its window read as it
//                               got the focus (UTF-8)
//   at <place> <x> <y>          under --edit-bar, where on the screen the user finds the toolbar's
//                               Paste button (paste-button), the menu bar's Edit (edit-menu), and,
//                               each time that menu opens, its Paste (paste-item); and a point in
//                               the body past its text's end (body-end)
// Options: --focus to|subject|password|body|canvas (default body), --select (selects "quick
// brown" in the body), --own-clipboard (puts an image and a caption on the clipboard at
// start), --copy-delay <ms> and --paste-delay <ms> (the canvas copies, the body pastes, that
// long after the shortcut, as a busy application would), --huge-body <MB> (a body of that
// many megabytes of text, all of it selected), --full-screen (asks the window manager to show
// the window full screen), --claims-active (its window tells the accessibility bus it is
// active even once it is not, as a program that missed its deactivation does),
// --copies-line (the canvas starts without a selection, and copies its whole line when
// nothing is selected, as Kate, VS Code and the JetBrains editors do), --edit-bar (a menu bar
// whose Edit menu (Alt+E) holds Paste, and a toolbar with a Paste button, both pasting into
// the body, as an editor's do), --reads-on-focus (reads the clipboard's text each time its
// window gets the focus, as programs do to show whether Paste can be chosen). The canvas is a
// drawing area whose text is not in the accessibility tree: its selection can only be
// copied. Its one line of text is selected from the start (under --copies-line, once Ctrl+A
// selects it), and is then also the PRIMARY selection, as in any X11 program; Escape drops
// the selection, and PRIMARY keeps it, as in most.
#include <QAccessibleWidget>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCommandLineParser>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void reportChanges(const QByteArray &name, QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged,
                     [name](const QString &text) { say("text " + name + ' ' + text.toUtf8().toBase64()); });
}

void sayWhere(const QByteArray &place, const QWidget *widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    say("at " + place + ' ' + QByteArray::number(global.x()) + ' ' + QByteArray::number(global.y()));
}

// Where `action` of `menu` is, once the menu shows (it is placed as it shows).
void sayWhereOnceShown(const QByteArray &place, QMenu *menu, QAction *action)
{
    auto *poll = new QTimer(menu);
    QObject::connect(poll, &QTimer::timeout, [place, menu, action, poll] {
        if (!menu->isVisible())
            return;
        poll->deleteLater();
        sayWhere(place, menu, menu->actionGeometry(action).center());
    });
    poll->start(20);
}

QByteArray pngImage()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Shows no text to assistive technologies; Ctrl+C copies its selection.
class Canvas final : public QWidget {
public:
    Canvas(int copyDelay, bool copiesLine)
        : m_copyDelay(copyDelay)
        , m_copiesLine(copiesLine)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(20);
    }

    void select()
    {
        m_selected = true;
        QApplication::clipboard()->setText(m_line, QClipboard::Selection);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        say("canvas key " + QKeySequence(event->keyCombination()).toString().toUtf8());
        if (event->matches(QKeySequence::SelectAll)) {
            select();
            say("selected");
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_selected = false;
            say("dropped");
            return;
        }
        if (!event->matches(QKeySequence::Copy)) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (!m_selected && !m_copiesLine)
            return;
        const QString copied = m_selected ? m_line : m_line + QLatin1Char('\n');
        QTimer::singleShot(m_copyDelay, [copied] {
            QApplication::clipboard()->setText(copied);
            say("copied");
        });
    }

private:
    const QString m_line = QStringLiteral("canvas selection");
    int m_copyDelay;
    bool m_copiesLine;
    bool m_selected = false;
};

// A message body that pastes a while after Ctrl+V. Its context menu tells where its Paste is
// (context-paste); Shift+F10 opens it too, as in the browsers and LibreOffice (Qt itself
// opens it on the Menu key only).
class Body final : public QPlainTextEdit {
public:
    Body(const QString &text, int pasteDelay)
        : QPlainTextEdit(text)
        , m_pasteDelay(pasteDelay)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            const QPoint at = cursorRect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
            contextMenuEvent(&menu);
        } else if (m_pasteDelay > 0 && event->matches(QKeySequence::Paste)) {
            QTimer::singleShot(m_pasteDelay, this, &QPlainTextEdit::paste);
        } else {
            QPlainTextEdit::keyPressEvent(event);
        }
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu(event->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste")))
            sayWhereOnceShown("context-paste", menu, paste);
        menu->popup(event->globalPos());
    }

private:
    int m_pasteDelay;
};

} // namespace

// The window's accessible object under --claims-active: active whatever the X server says.
QWidget *g_claimsActive = nullptr;

class AlwaysActiveWindow final : public QAccessibleWidget {
public:
    explicit AlwaysActiveWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.active = true;
        return state;
    }
};

QAccessibleInterface *claimingFactory(const QString &, QObject *object)
{
    return object && object == g_claimsActive ? new AlwaysActiveWindow(g_claimsActive) : nullptr;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mail Composer"));

    QCommandLineParser parser;
    const QCommandLineOption focusOption(QStringLiteral("focus"), QStringLiteral("Field to focus"),
                                         QStringLiteral("field"), QStringLiteral("body"));
    const QCommandLineOption selectOption(QStringLiteral("select"), QStringLiteral("Select words in the body"));
    const QCommandLineOption clipboardOption(QStringLiteral("own-clipboard"), QStringLiteral("Fill the clipboard"));
    const QCommandLineOption copyDelayOption(QStringLiteral("copy-delay"), QStringLiteral("Copy late"),
                                             QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption pasteDelayOption(QStringLiteral("paste-delay"), QStringLiteral("Paste late"),
                                              QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption hugeBodyOption(QStringLiteral("huge-body"), QStringLiteral("A huge body, selected"),
                                            QStringLiteral("MB"), QStringLiteral("0"));
    const QCommandLineOption fullScreenOption(QStringLiteral("full-screen"), QStringLiteral("Show full screen"));
    const QCommandLineOption claimsActiveOption(QStringLiteral("claims-active"), QStringLiteral("Always active"));
    const QCommandLineOption copiesLineOption(QStringLiteral("copies-line"), QStringLiteral("Copy the line"));
    const QCommandLineOption editBarOption(QStringLiteral("edit-bar"), QStringLiteral("An Edit menu and a toolbar"));
    const QCommandLineOption readsOnFocusOption(QStringLiteral("reads-on-focus"),
                                                QStringLiteral("Read the clipboard on focus"));
    parser.addOptions({focusOption, selectOption, clipboardOption, copyDelayOption, pasteDelayOption, hugeBodyOption,
                       fullScreenOption, claimsActiveOption, copiesLineOption, editBarOption, readsOnFocusOption});
    parser.process(app);

    QWidget window;
    if (parser.isSet(claimsActiveOption)) {
        g_claimsActive = &window;
        QAccessible::installFactory(claimingFactory);
    }
    window.setWindowTitle(QStringLiteral("New Message \u2014 Mail"));
    auto *form = new QFormLayout(&window);
    auto *to = new QLineEdit(QStringLiteral("bob@example.org"));
    auto *subject = new QLineEdit(QStringLiteral("Lunch on Friday"));
    auto *password = new QLineEdit(QStringLiteral("hunter2"));
    password->setEchoMode(QLineEdit::Password);
    const int hugeBody = parser.value(hugeBodyOption).toInt();
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog.\n"); // 45 characters
    const QString bodyText = hugeBody > 0 ? line.repeated(hugeBody * 1024 * 1024 / line.size())
                                          : QStringLiteral("The quick brown fox");
    auto *body = new Body(bodyText, parser.value(pasteDelayOption).toInt());
    body->setAccessibleName(QStringLiteral("Message body"));
    form->addRow(QStringLiteral("To"), to);
    form->addRow(QStringLiteral("Subject"), subject);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(body);
    auto *canvas = new Canvas(parser.value(copyDelayOption).toInt(), parser.isSet(copiesLineOption));
    form->addRow(canvas);
    QMenuBar *menuBar = nullptr;
    QMenu *editMenu = nullptr;
    QToolBar *toolBar = nullptr;
    QAction *paste = nullptr;
    if (parser.isSet(editBarOption)) {
        menuBar = new QMenuBar;
        editMenu = menuBar->addMenu(QStringLiteral("&Edit"));
        paste = editMenu->addAction(QStringLiteral("&Paste"), body, &QPlainTextEdit::paste);
        toolBar = new QToolBar;
        toolBar->addAction(QStringLiteral("Paste"), body, &QPlainTextEdit::paste);
        form->setMenuBar(menuBar);
        form->insertRow(0, toolBar);
        QObject::connect(editMenu, &QMenu::aboutToShow,
                         [editMenu, paste] { sayWhereOnceShown("paste-item", editMenu, paste); });
    }
    reportChanges("to", to);
    reportChanges("subject", subject);
    reportChanges("password", password);
    QObject::connect(body, &QPlainTextEdit::textChanged,
                     [body] { say("text body " + body->toPlainText().toUtf8().toBase64()); });

    const QString focus = parser.value(focusOption);
    QWidget *focused = body;
    if (focus == QLatin1String("to"))
        focused = to;
    else if (focus == QLatin1String("subject"))
        focused = subject;
    else if (focus == QLatin1String("password"))
        focused = password;
    else if (focus == QLatin1String("canvas"))
        focused = canvas;
    QTextCursor cursor = body->textCursor();
    if (hugeBody > 0) {
        cursor.select(QTextCursor::Document);
    } else if (parser.isSet(selectOption)) {
        cursor.setPosition(4);
        cursor.setPosition(15, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    body->setTextCursor(cursor);
    if (focused == password)
        password->selectAll();
    if (focused == canvas && !parser.isSet(copiesLineOption))
        canvas->select();

    if (parser.isSet(clipboardOption)) {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), pngImage());
        data->setText(QStringLiteral("caption"));
        QApplication::clipboard()->setMimeData(data);
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[256];
        const ssize_t length = read(STDIN_FILENO, line, sizeof line);
        if (length <= 0) {
            input.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(line, int(length)).trimmed();
        if (command.startsWith("hang ")) {
            // A hung application: the event loop stops answering anyone for a while.
            say("hanging");
            QThread::sleep(command.mid(5).toULong());
            return;
        }
        if (command != "clipboard")
            return;
        QByteArray answer = "clipboard ";
        if (const QMimeData *data = QApplication::clipboard()->mimeData()) {
            QStringList formats = data->formats();
            formats.sort();
            for (const QString &format : formats) {
                // Data only: not the X selection protocol's targets that a Qt owner lists too.
                static const QStringList notData = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
                                                    "application/x-qt-image"};
                if (!notData.contains(format))
                    answer += format.toUtf8() + '=' + data->data(format).toBase64() + ';';
            }
        }
        say(answer);
    });

    if (parser.isSet(readsOnFocusOption)) {
        QObject::connect(&app, &QGuiApplication::focusWindowChanged, [](QWindow *focused) {
            if (focused)
                say("focus-read " + QApplication::clipboard()->text().toUtf8().toBase64());
        });
    }

    if (parser.isSet(fullScreenOption))
        window.showFullScreen();
    else
        window.show();
    window.activateWindow();
    focused->setFocus();
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (window.isActiveWindow() && focused->hasFocus()) {
            ready.stop();
            if (toolBar) {
                const QWidget *button = toolBar->widgetForAction(toolBar->actions().constFirst());
                sayWhere("paste-button", button, button->rect().center());
                sayWhere("edit-menu", menuBar, menuBar->actionGeometry(editMenu->menuAction()).center());
                sayWhere("body-end", body, body->rect().bottomRight() - QPoint(8, 8));
            }
            say("ready");
        } else {
            window.activateWindow();
            focused->setFocus();
        }
    });
    ready.start(20);
    return app.exec();
}
