// A screen reader's view of one application, for the view tests: it reads the application's
// accessibility tree over the AT-SPI bus, as an assistive technology does, from outside the
// process (a test cannot call the bus into itself: its main thread must keep answering).
//
//   velmo_atspi_probe PID unnamed          every visible interactive object without a name,
//                                           one line each ("role<TAB>path"); exit 0
//   velmo_atspi_probe PID tree             every visible object ("depth role name states")
//   velmo_atspi_probe PID do NAME ACTION   runs the action (e.g. "Press", "Toggle") of the
//                                           first visible object named NAME
//   velmo_atspi_probe PID settext NAME TEXT sets the text of the editable object named NAME
//   velmo_atspi_probe PID states NAME      the role and states of every visible object named
//                                           NAME, one line each
//   velmo_atspi_probe PID describe NAME    the role, name and description of every visible
//                                           object named NAME, one line each
//   velmo_atspi_probe PID place NAME       where the first showing object named NAME is on
//                                           the screen, "X Y WIDTH HEIGHT" (for a real click)
//   velmo_atspi_probe PID place --focused  the same for the showing object with the focus
//   velmo_atspi_probe PID alert            the next alert the application announces (an
//                                           object of the role notification that shows), as
//                                           "notification 'TEXT'": prints "listening" once it
//                                           waits and "heard" once it heard one
//   velmo_atspi_probe PID alerts           the words of every alert a screen reader hears
//                                           until standard input ends (each notification as
//                                           it shows), a line each in order; prints
//                                           "listening" once it listens
//   velmo_atspi_probe PID heard            the same alerts, as "alert: WORDS", and between
//                                           them each object that takes the focus, as
//                                           "focus: ROLE 'NAME' 'DESCRIPTION'": what a
//                                           screen reader says as the keyboard moves
//   velmo_atspi_probe PID menu unnamed|do NAME ACTION
//                                           the same, in the next popup menu whose item takes
//                                           the focus: prints "listening" once it waits and
//                                           "heard" once an item of the menu took the focus
//   velmo_atspi_probe PID events           listens for what a screen reader listens for
//                                           (object, window and focus events), prints
//                                           "listening", and once its standard input ends
//                                           prints how many events of each type the
//                                           application sent ("TYPE COUNT", one a line)
//   velmo_atspi_probe PID focus            each object of the application that takes the
//                                           focus, as "role 'name'", a line each as it is
//                                           heard, until standard input ends; prints
//                                           "listening" once it listens, and for each line
//                                           of input "synced" once it has told every event
//                                           the application sent before
//
// A popup menu is no child of its application on the bus (Qt's bridge leaves popup windows
// out of the application's children): a screen reader meets it through the focus event of
// its first item, as the menu mode does.
// Exit status 2 when the object or action is not found, 3 when the application is not on
// the bus, 1 for any other failure; messages go to standard error.
#include <atspi/atspi.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Under AddressSanitizer the probe checks no leaks: libatspi keeps some of what an event
// listener registered until the process ends, and the probe is a short-lived tool whose
// exit status says what it found.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace {

struct Found {
    AtspiAccessible *object = nullptr;
};

std::string takeText(gchar *text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string nameOf(AtspiAccessible *object)
{
    return takeText(atspi_accessible_get_name(object, nullptr));
}

std::string roleOf(AtspiAccessible *object)
{
    return takeText(atspi_accessible_get_role_name(object, nullptr));
}

bool hasState(AtspiAccessible *object, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool contains = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return contains;
}

std::string statesOf(AtspiAccessible *object)
{
    static const std::pair<AtspiStateType, const char *> named[] = {
        {ATSPI_STATE_CHECKED, "checked"},   {ATSPI_STATE_FOCUSED, "focused"},
        {ATSPI_STATE_FOCUSABLE, "focusable"}, {ATSPI_STATE_SELECTED, "selected"},
        {ATSPI_STATE_EDITABLE, "editable"}, {ATSPI_STATE_SENSITIVE, "sensitive"},
        {ATSPI_STATE_CHECKABLE, "checkable"}, {ATSPI_STATE_MULTI_LINE, "multi-line"},
        {ATSPI_STATE_SHOWING, "showing"},
    };
    std::string result;
    for (const auto &[state, name] : named) {
        if (hasState(object, state))
            result += std::string(result.empty() ? "" : ",") + name;
    }
    return result;
}

// The roles a user acts on, which a screen reader must be able to name.
bool isInteractive(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_PAGE_TAB:
    case ATSPI_ROLE_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

// Depth-first over the visible objects (scrolled out of view counts: a screen reader reaches
// those too); `visit` returns false to stop.
bool walk(AtspiAccessible *object, int depth, const std::string &path,
          const std::function<bool(AtspiAccessible *, int, const std::string &)> &visit)
{
    if (depth > 0 && !hasState(object, ATSPI_STATE_VISIBLE))
        return true;
    if (!visit(object, depth, path))
        return false;
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count && i < 500; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        const std::string childPath = path + "/" + roleOf(child) + "[" + std::to_string(i) + "]"
                                      + (nameOf(child).empty() ? "" : "'" + nameOf(child) + "'");
        const bool more = walk(child, depth + 1, childPath, visit);
        g_object_unref(child);
        if (!more)
            return false;
    }
    return true;
}

// `fresh`: every read asks the application, none is taken from the cache. Geany's (GTK 3)
// events then hang the probe: libatspi asks for the states an event names while it
// dispatches the event, and waits on itself. A place in another program is read from the
// cache.
AtspiAccessible *applicationOf(int pid, bool fresh = true)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (fresh)
        atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    AtspiAccessible *found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (application && int(atspi_accessible_get_process_id(application, nullptr)) == pid)
            found = application;
        else if (application)
            g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

AtspiAccessible *findNamed(AtspiAccessible *application, const std::string &name)
{
    AtspiAccessible *found = nullptr;
    walk(application, 0, "", [&](AtspiAccessible *object, int, const std::string &) {
        if (nameOf(object) != name)
            return true;
        found = static_cast<AtspiAccessible *>(g_object_ref(object));
        return false;
    });
    return found;
}

int doAction(AtspiAccessible *object, const std::string &actionName)
{
    AtspiAction *action = atspi_accessible_get_action_iface(object);
    if (!action) {
        std::fprintf(stderr, "the object has no actions\n");
        return 2;
    }
    const int count = atspi_action_get_n_actions(action, nullptr);
    std::string offered;
    for (int i = 0; i < count; ++i) {
        const std::string name = takeText(atspi_action_get_action_name(action, i, nullptr));
        offered += " " + name;
        if (name == actionName) {
            GError *error = nullptr;
            const bool done = atspi_action_do_action(action, i, &error);
            g_object_unref(action);
            if (error) {
                std::fprintf(stderr, "%s\n", error->message);
                g_error_free(error);
            }
            return done ? 0 : 1;
        }
    }
    g_object_unref(action);
    std::fprintf(stderr, "no action \"%s\"; offered:%s\n", actionName.c_str(), offered.c_str());
    return 2;
}

// Prints where `object` is on the screen, "X Y WIDTH HEIGHT".
int printPlace(AtspiAccessible *object)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(object);
    AtspiRect *rect = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
    if (component)
        g_object_unref(component);
    if (!rect) {
        std::fprintf(stderr, "the object tells no place\n");
        return 2;
    }
    std::printf("%d %d %d %d\n", rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return 0;
}

int setText(AtspiAccessible *object, const std::string &text)
{
    AtspiEditableText *editable = atspi_accessible_get_editable_text_iface(object);
    if (!editable) {
        std::fprintf(stderr, "the object is not editable text\n");
        return 2;
    }
    GError *error = nullptr;
    const bool done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
    g_object_unref(editable);
    if (error) {
        std::fprintf(stderr, "%s\n", error->message);
        g_error_free(error);
    }
    return done ? 0 : 1;
}


struct MenuWait {
    int pid = 0;
    AtspiAccessible *menu = nullptr;
};
MenuWait menuWait;

bool isMenu(AtspiAccessible *object)
{
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU;
}

void onFocus(AtspiEvent *event, void *)
{
    if (!menuWait.menu && event->detail1 == 1 && event->source
        && int(atspi_accessible_get_process_id(event->source, nullptr)) == menuWait.pid) {
        AtspiAccessible *parent = atspi_accessible_get_parent(event->source, nullptr);
        if (parent && isMenu(parent)) {
            menuWait.menu = parent;
            atspi_event_quit();
        } else if (parent) {
            g_object_unref(parent);
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

gboolean stopWaiting(gpointer)
{
    atspi_event_quit();
    return G_SOURCE_REMOVE;
}

gboolean onInput(gint fd, GIOCondition, gpointer)
{
    char buffer[256];
    if (read(fd, buffer, sizeof buffer) > 0)
        return G_SOURCE_CONTINUE;
    atspi_event_quit();
    return G_SOURCE_REMOVE;
}

// Takes in every event `pid` sent before now: its answer to a call comes after them on the
// bus, and the events that came meanwhile wait in the main loop.
void catchUpWith(int pid)
{
    if (AtspiAccessible *application = applicationOf(pid)) {
        atspi_accessible_clear_cache(application);
        atspi_accessible_get_child_count(application, nullptr);
        g_object_unref(application);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// How long a listener listens, unless its callback quits first.
enum class Until { tenSeconds, inputEnds };

// Runs the event loop with `callback` listening for `events` until the callback quits it
// or `until` comes; prints "listening" once it listens. False when it cannot listen.
bool listenFor(const std::vector<const char *> &events, AtspiEventListenerCB callback,
               Until until = Until::tenSeconds, int pid = 0, GUnixFDSourceFunc onStandardInput = onInput)
{
    AtspiEventListener *listener = atspi_event_listener_new(callback, nullptr, nullptr);
    for (const char *event : events) {
        GError *error = nullptr;
        if (!atspi_event_listener_register(listener, event, &error)) {
            std::fprintf(stderr, "cannot listen for %s: %s\n", event, error ? error->message : "");
            g_clear_error(&error);
            g_object_unref(listener);
            return false;
        }
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const guint stop = until == Until::tenSeconds
                           ? g_timeout_add(10000, stopWaiting, nullptr)
                           : g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onStandardInput, nullptr);
    atspi_event_main();
    // Quit early: the stop has not fired.
    if (g_main_context_find_source_by_id(nullptr, stop))
        g_source_remove(stop);
    if (until == Until::inputEnds)
        catchUpWith(pid);
    for (const char *event : events)
        atspi_event_listener_deregister(listener, event, nullptr);
    g_object_unref(listener);
    return true;
}

void sayHeard()
{
    std::printf("heard\n");
    std::fflush(stdout);
}

// The popup menu of `pid` whose item takes the focus next, within ten seconds.
AtspiAccessible *nextFocusedMenu(int pid)
{
    menuWait.pid = pid;
    if (listenFor({"object:state-changed:focused"}, onFocus) && menuWait.menu)
        sayHeard();
    return menuWait.menu;
}

struct AlertWait {
    int pid = 0;
    std::string heard;
    bool done = false;
};
AlertWait alertWait;

// What a screen reader speaks as it appears, Orca's rule: an object of the role notification
// that shows. An alert that shows, and a name change of what has no focus, are not spoken.
bool announces(AtspiAccessible *object)
{
    return atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_NOTIFICATION;
}

// An alert announces itself as it shows.
void onAlert(AtspiEvent *event, void *)
{
    if (!alertWait.done && event->detail1 == 1 && event->source
        && int(atspi_accessible_get_process_id(event->source, nullptr)) == alertWait.pid && announces(event->source)) {
        alertWait.heard = roleOf(event->source) + " '" + nameOf(event->source) + "'";
        alertWait.done = true;
        atspi_event_quit();
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// What the next alert of `pid` within ten seconds says; 2 when none came.
int nextAlert(int pid)
{
    alertWait.pid = pid;
    if (!listenFor({"object:state-changed:showing"}, onAlert))
        return 1;
    if (!alertWait.done) {
        std::fprintf(stderr, "no alert was announced\n");
        return 2;
    }
    sayHeard();
    std::printf("%s\n", alertWait.heard.c_str());
    return 0;
}

// The alerts a screen reader hears, in order: an alert is heard as it shows. The alerts there are when listening starts are known
// beforehand, with their words, as a reader that has read the window knows them: one that
// shows as it is being destroyed is heard, though it is gone by the time the probe could ask.
struct KnownAlert {
    std::string name;
    bool showing = false;
};
struct AlertLog {
    int pid = 0;
    bool withFocus = false; // the focus too, each line saying which it is
    std::map<std::string, KnownAlert> known; // by object path
    std::vector<std::string> heard;
};
AlertLog alertLog;

std::string pathOf(AtspiAccessible *object)
{
    return object->parent.path ? object->parent.path : "";
}

// Every alert under `object`, hidden ones too.
void learnAlerts(AtspiAccessible *object, int depth)
{
    if (announces(object))
        alertLog.known[pathOf(object)] = {nameOf(object), hasState(object, ATSPI_STATE_SHOWING)};
    const int count = depth < 100 ? atspi_accessible_get_child_count(object, nullptr) : 0;
    for (int i = 0; i < count && i < 500; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            learnAlerts(child, depth + 1);
            g_object_unref(child);
        }
    }
}

void onAlertEvent(AtspiEvent *event, void *)
{
    AtspiAccessible *source = event->source;
    if (!source || int(atspi_accessible_get_process_id(source, nullptr)) != alertLog.pid) {
        g_boxed_free(ATSPI_TYPE_EVENT, event);
        return;
    }
    // Read afresh: an alert being destroyed reads as of no role or as nameless by now, and
    // is heard with the words it had, as a reader that read them before knows them.
    const auto found = alertLog.known.find(pathOf(source));
    KnownAlert *alert = found != alertLog.known.end() ? &found->second : nullptr;
    const bool there = announces(source);
    if (!alert && there)
        alert = &alertLog.known[pathOf(source)]; // made since: hidden until it shows
    if (alert) {
        if (const std::string name = there ? nameOf(source) : ""; !name.empty())
            alert->name = name;
        const bool renamed = std::strcmp(event->type, "object:property-change:accessible-name") == 0;
        if (!renamed && event->detail1 == 1 && !alert->showing)
            alertLog.heard.push_back(alertLog.withFocus ? "alert: " + alert->name : alert->name);
        if (!renamed)
            alert->showing = event->detail1 == 1;
    } else if (std::strcmp(event->type, "object:state-changed:focused") == 0 && event->detail1 == 1) {
        alertLog.heard.push_back("focus: " + roleOf(source) + " '" + nameOf(source) + "' '"
                                 + takeText(atspi_accessible_get_description(source, nullptr)) + "'");
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The words of each alert `pid` has a screen reader hear until standard input ends, a line
// each; takes `application`, that of `pid`.
int logAlerts(int pid, AtspiAccessible *application)
{
    alertLog.pid = pid;
    // Each event asks the application, not what an earlier answer left in the cache.
    atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
    learnAlerts(application, 0);
    g_object_unref(application);
    std::vector<const char *> events{"object:state-changed:showing", "object:property-change:accessible-name"};
    if (alertLog.withFocus)
        events.push_back("object:state-changed:focused");
    if (!listenFor(events, onAlertEvent, Until::inputEnds, pid))
        return 1;
    for (const std::string &line : alertLog.heard)
        std::printf("%s\n", line.c_str());
    return 0;
}

struct EventCount {
    int pid = 0;
    std::map<std::string, int> byType;
};
EventCount eventCount;

void onAnyEvent(AtspiEvent *event, void *)
{
    if (event->source && int(atspi_accessible_get_process_id(event->source, nullptr)) == eventCount.pid)
        ++eventCount.byType[event->type];
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Counts the events `pid` sends while a screen reader listens, until standard input ends.
int countEvents(int pid)
{
    eventCount.pid = pid;
    if (!listenFor({"object:", "window:", "focus:"}, onAnyEvent, Until::inputEnds, pid))
        return 1;
    for (const auto &[type, count] : eventCount.byType)
        std::printf("%s %d\n", type.c_str(), count);
    return 0;
}

int focusPid = 0;

// Each line goes out as it is heard: the test waits for it before it presses the next key.
void onFocusTaken(AtspiEvent *event, void *)
{
    if (event->detail1 == 1 && event->source && int(atspi_accessible_get_process_id(event->source, nullptr)) == focusPid) {
        std::printf("%s '%s'\n", roleOf(event->source).c_str(), nameOf(event->source).c_str());
        std::fflush(stdout);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Each line of input asks for every event sent before it to be told first.
gboolean onFocusInput(gint fd, GIOCondition, gpointer)
{
    char buffer[256];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    if (length <= 0) {
        atspi_event_quit();
        return G_SOURCE_REMOVE;
    }
    for (ssize_t i = 0; i < length; ++i) {
        if (buffer[i] == '\n') {
            catchUpWith(focusPid);
            std::printf("synced\n");
            std::fflush(stdout);
        }
    }
    return G_SOURCE_CONTINUE;
}

// Tells each object of `pid` that takes the focus until standard input ends.
int followFocus(int pid)
{
    focusPid = pid;
    return listenFor({"object:state-changed:focused"}, onFocusTaken, Until::inputEnds, pid, onFocusInput) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PID alert|alerts|heard|events|focus | [menu] unnamed|tree|do NAME ACTION|settext NAME TEXT|states NAME|place NAME|place --focused\n", argv[0]);
        return 1;
    }
    if (atspi_init() > 1) {
        std::fprintf(stderr, "the accessibility bus cannot be reached\n");
        return 1;
    }
    // Each call is answered on the application's main thread, after whatever the call set
    // off there: a Press that opens a window under a sanitizer on a busy machine takes
    // seconds. The wait only guards against a hung application.
    atspi_set_timeout(30000, 30000);
    const std::string command = argv[2];
    AtspiAccessible *application = applicationOf(std::atoi(argv[1]), command != "place");
    if (application && command == "alert") {
        g_object_unref(application);
        return nextAlert(std::atoi(argv[1]));
    }
    if (application && (command == "alerts" || command == "heard")) {
        alertLog.withFocus = command == "heard";
        return logAlerts(std::atoi(argv[1]), application);
    }
    if (application && command == "events") {
        g_object_unref(application);
        return countEvents(std::atoi(argv[1]));
    }
    if (application && command == "focus") {
        g_object_unref(application);
        return followFocus(std::atoi(argv[1]));
    }
    if (application && command == "menu") {
        g_object_unref(application);
        // The menu stands in for the application: the commands act within it.
        application = nextFocusedMenu(std::atoi(argv[1]));
        if (!application) {
            std::fprintf(stderr, "no popup menu item took the focus\n");
            return 2;
        }
        argv += 1;
        argc -= 1;
    }
    if (!application) {
        std::fprintf(stderr, "process %s is not on the accessibility bus\n", argv[1]);
        return 3;
    }
    const std::string action = argv[2];
    int status = 0;
    if (action == "unnamed" || action == "tree") {
        const bool all = action == "tree";
        walk(application, 0, "", [&](AtspiAccessible *object, int depth, const std::string &path) {
            const AtspiRole role = atspi_accessible_get_role(object, nullptr);
            const std::string name = nameOf(object);
            if (all)
                std::printf("%*s%s '%s' [%s]\n", depth * 2, "", roleOf(object).c_str(), name.c_str(), statesOf(object).c_str());
            else if (isInteractive(role) && name.empty())
                std::printf("%s\t%s\n", roleOf(object).c_str(), path.c_str());
            return true;
        });
    } else if ((action == "states" || action == "describe") && argc == 4) {
        status = 2;
        walk(application, 0, "", [&](AtspiAccessible *object, int, const std::string &) {
            if (nameOf(object) == argv[3]) {
                if (action == "states")
                    std::printf("%s %s\n", roleOf(object).c_str(), statesOf(object).c_str());
                else
                    std::printf("%s '%s' '%s'\n", roleOf(object).c_str(), argv[3],
                                takeText(atspi_accessible_get_description(object, nullptr)).c_str());
                status = 0;
            }
            return true;
        });
        if (status != 0)
            std::fprintf(stderr, "no visible object named \"%s\"\n", argv[3]);
    } else if (action == "place" && argc == 4) {
        // A menu of the menu bar keeps its items visible while closed: only a showing one
        // is where a click reaches it.
        const std::string name = argv[3];
        AtspiAccessible *found = nullptr;
        walk(application, 0, "", [&](AtspiAccessible *object, int, const std::string &) {
            const bool wanted = name == "--focused" ? hasState(object, ATSPI_STATE_FOCUSED) : nameOf(object) == name;
            if (!wanted || !hasState(object, ATSPI_STATE_SHOWING))
                return true;
            found = static_cast<AtspiAccessible *>(g_object_ref(object));
            return false;
        });
        if (found) {
            status = printPlace(found);
            g_object_unref(found);
        } else {
            std::fprintf(stderr, "no showing object %s\n", name.c_str());
            status = 2;
        }
    } else if ((action == "do" && argc == 5) || (action == "settext" && argc == 5)) {
        AtspiAccessible *object = findNamed(application, argv[3]);
        if (!object) {
            std::fprintf(stderr, "no visible object named \"%s\"\n", argv[3]);
            status = 2;
        } else {
            if (action == "do")
                status = doAction(object, argv[4]);
            else
                status = setText(object, argv[4]);
            g_object_unref(object);
        }
    } else {
        std::fprintf(stderr, "unknown command %s\n", action.c_str());
        status = 1;
    }
    g_object_unref(application);
    return status;
}
