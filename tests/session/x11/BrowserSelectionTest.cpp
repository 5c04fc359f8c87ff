// A selection the user makes in a browser's text field, by keys or by mouse, is the
// session's selection when the hotkey comes at once after it. Without their trees a
// browser's selection is read by the copy probe, which counts only while the browser holds
// that text as its PRIMARY selection; Firefox takes PRIMARY a moment after the key or click
// that made the selection, Chromium at once.
#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "fakes/FakeHttpServer.h"
#include "support/x11/X11TestClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString selectionPageTitle = QStringLiteral("Velmo selection page");

// A textarea in the window's top left corner, in a large fixed font with tall lines, focused
// once loaded; a heading below it. Ready once the heading shows: a browser may hold a new page
// back, and drop the keys meanwhile, until it has painted some content.
const QByteArray selectionPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Velmo selection page</title>
<style>body{margin:0} textarea{position:absolute;left:0;top:0;margin:0;padding:0;border:0;
font:24px/200px monospace;width:600px;height:400px} h1{position:absolute;left:0;top:420px;margin:0}</style></head>
<body><textarea id="field"></textarea><h1>Velmo selection page</h1>
<script>
const field = document.getElementById('field');
field.addEventListener('input', () => fetch('/report?what=text', {method: 'POST', body: field.value}));
field.focus();
new PerformanceObserver((paints, observer) => {
  if (paints.getEntriesByName('first-contentful-paint').length) {
    observer.disconnect();
    fetch('/report?what=ready', {method: 'POST'});
  }
}).observe({type: 'paint', buffered: true});
</script></body></html>
)";

enum class Browser { firefox, chromium };

// The browser showing the page with nothing around it (Firefox in kiosk mode, Chromium as
// an application window), without its accessibility tree: the copy probe reads its selection.
class BrowserPage {
public:
    explicit BrowserPage(Browser browser)
    {
        m_server.route("GET", QStringLiteral("/"), [](const HttpRequest &) {
            return HttpResponse{200, selectionPage, {{"Content-Type", "text/html; charset=utf-8"}}};
        });
        m_server.route("POST", QStringLiteral("/report"), [this](const HttpRequest &request) {
            const QString what = QUrlQuery(request.url()).queryItemValue(QStringLiteral("what"));
            m_reports.append({what, QString::fromUtf8(request.body)});
            return HttpResponse{204, {}, {}};
        });
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        if (browser == Browser::chromium) {
            m_process.start(QStringLiteral("chromium"),
                            {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                             QStringLiteral("--user-data-dir=") + m_profile.path(),
                             QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=800,600"),
                             QStringLiteral("--app=") + m_server.baseUrl() + QLatin1Char('/')});
            return;
        }
        QFile prefs(m_profile.filePath(QStringLiteral("user.js")));
        prefs.open(QIODevice::WriteOnly);
        prefs.write(R"(user_pref("accessibility.force_disabled", 1);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
)");
        prefs.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("0"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("firefox-esr"), {QStringLiteral("--no-remote"), QStringLiteral("--profile"),
                                                        m_profile.path(), QStringLiteral("--kiosk"),
                                                        m_server.baseUrl() + QLatin1Char('/')});
    }
    ~BrowserPage() { endBrowser(m_process, m_profile); }

    // The page shows its content, and its window has the keyboard focus.
    bool waitUntilFocused()
    {
        return waitUntil([&] { return reported(QStringLiteral("ready"), QString()); })
               && !(m_window = focusVisibleWindowNamed(selectionPageTitle)).isEmpty();
    }

    // Double-clicks the first line's first word: its line is 200 pixels high, below a title
    // bar the browser may draw in its window (Chromium's application windows have one).
    bool doubleClickFirstWord()
    {
        return xdotool({"mousemove", "--window", m_window, "20", "120", "click", "--repeat", "2", "--delay", "80", "1"});
    }

    // Whether the page reported `body` for `what`, whenever.
    bool reported(const QString &what, const QString &body) const
    {
        return m_reports.contains(std::pair{what, body});
    }

private:
    FakeHttpServer m_server;
    QTemporaryDir m_profile;
    QProcess m_process;
    QString m_window;
    QList<std::pair<QString, QString>> m_reports;
};

struct SelectionCase {
    const char *name;
    Browser browser;
    bool byMouse;
};

class BrowserSelection : public ::testing::TestWithParam<SelectionCase> {};

} // namespace

TEST_P(BrowserSelection, IsTheSessionsSelectionWhenTheHotkeyComesAtOnce)
{
    const SelectionCase &c = GetParam();
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    VELMO_REQUIRE_NONE_MISSING(
        missingProgram(c.browser == Browser::firefox ? QStringLiteral("firefox-esr") : QStringLiteral("chromium")));
    RealDesktop desktop;
    BrowserPage browser(c.browser);
    ASSERT_TRUE(browser.waitUntilFocused()) << "page ready: " << browser.reported(QStringLiteral("ready"), QString());
    ASSERT_TRUE(xdotool({"type", "--delay", "60", "hello world"}));
    // Each change is reported by a request of its own, which may overtake the one before.
    ASSERT_TRUE(waitUntil([&] { return browser.reported(QStringLiteral("text"), QStringLiteral("hello world")); }));
    // Typed text is no selection.
    EXPECT_EQ(desktop.selectedText(), std::nullopt);

    if (c.byMouse)
        ASSERT_TRUE(browser.doubleClickFirstWord());
    else
        ASSERT_TRUE(xdotool({"key", "shift+ctrl+Left"}));
    EXPECT_EQ(desktop.selectedText(), c.byMouse ? QStringLiteral("hello") : QStringLiteral("world"));
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserSelection,
                         ::testing::Values(SelectionCase{"FirefoxByKeys", Browser::firefox, false},
                                           SelectionCase{"FirefoxByMouse", Browser::firefox, true},
                                           SelectionCase{"ChromiumByKeys", Browser::chromium, false},
                                           SelectionCase{"ChromiumByMouse", Browser::chromium, true}),
                         [](const auto &info) { return std::string(info.param.name); });
