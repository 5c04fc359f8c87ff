// libatspi first: its GLib headers use a name that Qt defines as a macro ("signals").
#include <atspi/atspi.h>

#include "platform/linux/AtspiAccessibilityTree.h"

#include "foundation/AppLog.h"
#include "platform/LocalPaths.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiCacheTrim.h"
#include "platform/linux/AtspiFocusEvents.h"
#include "platform/linux/AtspiRoleMap.h"
#include "platform/linux/ProcessExecutable.h"
#include "platform/linux/X11FocusedProcess.h"

#include <QString>

#include <future>

#include <unistd.h>

// libatspi's own way from an application's bus name and an object path to the object, as
// its event handlers use it; not in its headers.
extern "C" AtspiAccessible *_atspi_ref_accessible(const char *app, const char *path);

namespace Velmo {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Object = std::shared_ptr<AtspiAccessible>;

Object adopt(AtspiAccessible *object)
{
    return object ? Object(object, [](AtspiAccessible *o) { g_object_unref(o); }) : Object();
}

QString takeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Time and patience left for the reads of one frontmost-application result.
struct Budget {
    SteadyClock::time_point deadline;
    std::chrono::milliseconds callTimeout;
    bool exhausted = false;

    bool allows()
    {
        if (SteadyClock::now() >= deadline)
            exhausted = true;
        return !exhausted;
    }
};

// Runs one call into another application under the budget. The call's value is returned
// through `call`; the status tells how it went.
template<class Fn>
AccessibilityStatus guarded(Budget &budget, Fn call)
{
    if (!budget.allows())
        return AccessibilityStatus::cannotComplete;
    GError *error = nullptr;
    const SteadyClock::time_point start = SteadyClock::now();
    call(&error);
    const bool tooSlow = SteadyClock::now() - start >= budget.callTimeout;
    if (!error && !tooSlow)
        return AccessibilityStatus::success;
    // libatspi passes D-Bus errors on by name only: no reply, or the application is gone.
    const QByteArray message = error && error->message ? QByteArray(error->message) : QByteArray();
    const bool gone = message.contains("NoReply") || message.contains("ServiceUnknown") || message.contains("Timeout");
    if (error)
        g_error_free(error);
    if (tooSlow || gone) {
        // An application that did not answer in time will not answer the next call either.
        budget.exhausted = true;
        return AccessibilityStatus::cannotComplete;
    }
    return AccessibilityStatus::failure;
}

class AtspiElement final : public AccessibilityElement {
public:
    AtspiElement(Object object, std::shared_ptr<Budget> budget, const AtspiAccessibilityTree::Limits &limits,
                 Object activeWindow = {})
        : m_object(std::move(object))
        , m_budget(std::move(budget))
        , m_limits(limits)
        , m_activeWindow(std::move(activeWindow))
    {
    }

    AccessibilityRead<QString> text(TextAttribute attribute) const override;
    AccessibilityRead<AccessibilityElementPtr> element(ElementAttribute attribute) const override;
    AccessibilityRead<QList<AccessibilityElementPtr>> children(int limit) const override;
    AccessibilityRead<TextRange> selectedTextRange() const override;
    AccessibilityRead<QString> stringForRange(TextRange range) const override;

private:
    AccessibilityElementPtr wrap(Object object) const
    {
        return std::make_shared<AtspiElement>(std::move(object), m_budget, m_limits);
    }
    std::optional<int> atspiRole() const;
    bool isSecret() const
    {
        const std::optional<int> role = atspiRole();
        return role && AtspiRoleMap::isSecret(*role);
    }
    bool hasState(AtspiAccessible *object, AtspiStateType state) const;

public:
    bool hasState(AtspiStateType state) const { return hasState(m_object.get(), state); }

private:
    AccessibilityRead<QString> textRange(qint64 start, qint64 end) const;
    AccessibilityRead<AccessibilityElementPtr> findFocused() const;
    // What the application last reported taking the focus and has it still.
    Object reportedFocus() const;
    bool hasTheFocus(AtspiAccessible *object) const;

    Object m_object;
    std::shared_ptr<Budget> m_budget;
    AtspiAccessibilityTree::Limits m_limits;
    Object m_activeWindow; // set on an application's element
};

std::optional<int> AtspiElement::atspiRole() const
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    if (guarded(*m_budget, [&](GError **e) { role = atspi_accessible_get_role(m_object.get(), e); })
        != AccessibilityStatus::success)
        return std::nullopt;
    return int(role);
}

bool AtspiElement::hasState(AtspiAccessible *object, AtspiStateType state) const
{
    if (!m_budget->allows())
        return false;
    const SteadyClock::time_point start = SteadyClock::now();
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    if (SteadyClock::now() - start >= m_budget->callTimeout)
        m_budget->exhausted = true;
    if (!states)
        return false;
    const bool contains = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return contains;
}

AccessibilityRead<QString> AtspiElement::text(TextAttribute attribute) const
{
    AtspiAccessible *object = m_object.get();
    QString value;
    bool present = true;
    AccessibilityStatus status = AccessibilityStatus::success;
    switch (attribute) {
    case TextAttribute::role: {
        const std::optional<int> role = atspiRole();
        if (!role)
            return {AccessibilityStatus::failure, std::nullopt};
        const bool multiLine = *role == ATSPI_ROLE_TEXT && hasState(object, ATSPI_STATE_MULTI_LINE);
        return {AccessibilityStatus::success, AtspiRoleMap::roleName(*role, multiLine)};
    }
    case TextAttribute::roleDescription:
        status = guarded(*m_budget, [&](GError **e) { value = takeString(atspi_accessible_get_localized_role_name(object, e)); });
        break;
    case TextAttribute::title:
        status = guarded(*m_budget, [&](GError **e) { value = takeString(atspi_accessible_get_name(object, e)); });
        break;
    case TextAttribute::description:
        status = guarded(*m_budget, [&](GError **e) { value = takeString(atspi_accessible_get_description(object, e)); });
        break;
    case TextAttribute::identifier:
        status = guarded(*m_budget, [&](GError **e) { value = takeString(atspi_accessible_get_accessible_id(object, e)); });
        break;
    case TextAttribute::placeholder:
        status = guarded(*m_budget, [&](GError **e) {
            GHashTable *attributes = atspi_accessible_get_attributes(object, e);
            if (!attributes)
                return;
            const auto *text = static_cast<const gchar *>(g_hash_table_lookup(attributes, "placeholder-text"));
            present = text != nullptr;
            value = QString::fromUtf8(text);
            g_hash_table_unref(attributes);
        });
        break;
    case TextAttribute::value: {
        if (isSecret())
            return {AccessibilityStatus::unsupported, std::nullopt};
        // Read only to describe the field: where the user keeps files stays here.
        AccessibilityRead<QString> read = textRange(0, -1);
        if (read.value)
            read.value = withLocalPathsAsBaseNames(*read.value);
        return read;
    }
    case TextAttribute::selectedText: {
        if (isSecret())
            return {AccessibilityStatus::unsupported, std::nullopt};
        const AccessibilityRead<TextRange> range = selectedTextRange();
        if (!range.succeeded() || !range.value)
            return {range.status, std::nullopt};
        if (range.value->length == 0)
            return {AccessibilityStatus::success, QString()};
        return textRange(range.value->location, range.value->location + range.value->length);
    }
    }
    if (status != AccessibilityStatus::success)
        return {status, std::nullopt};
    if (!present)
        return {AccessibilityStatus::noValue, std::nullopt};
    // Window titles name open files by their paths, Qt applications themselves by their
    // executable's: only base names leave the machine.
    return {AccessibilityStatus::success, withLocalPathsAsBaseNames(value)};
}

// The characters [start, end) of the element's text; end -1 means to the end.
AccessibilityRead<QString> AtspiElement::textRange(qint64 start, qint64 end) const
{
    AtspiText *text = atspi_accessible_get_text_iface(m_object.get());
    if (!text)
        return {AccessibilityStatus::unsupported, std::nullopt};
    QString value;
    const AccessibilityStatus status = guarded(*m_budget, [&](GError **e) {
        qint64 last = end;
        if (last < 0) {
            last = atspi_text_get_character_count(text, e);
            if (*e)
                return;
        }
        last = std::min(last, start + qint64(m_limits.textCharacters));
        value = takeString(atspi_text_get_text(text, gint(start), gint(last), e));
    });
    g_object_unref(text);
    if (status != AccessibilityStatus::success)
        return {status, std::nullopt};
    return {status, value};
}

AccessibilityRead<TextRange> AtspiElement::selectedTextRange() const
{
    if (isSecret())
        return {AccessibilityStatus::unsupported, std::nullopt};
    AtspiText *text = atspi_accessible_get_text_iface(m_object.get());
    if (!text)
        return {AccessibilityStatus::unsupported, std::nullopt};
    TextRange range;
    const AccessibilityStatus status = guarded(*m_budget, [&](GError **e) {
        if (atspi_text_get_n_selections(text, e) < 1 || *e)
            return;
        AtspiRange *selection = atspi_text_get_selection(text, 0, e);
        if (!selection)
            return;
        range = {selection->start_offset, std::max(0, selection->end_offset - selection->start_offset)};
        g_free(selection);
    });
    g_object_unref(text);
    if (status != AccessibilityStatus::success)
        return {status, std::nullopt};
    return {status, range};
}

AccessibilityRead<QString> AtspiElement::stringForRange(TextRange range) const
{
    if (isSecret())
        return {AccessibilityStatus::unsupported, std::nullopt};
    return textRange(range.location, range.location + range.length);
}

AccessibilityRead<QList<AccessibilityElementPtr>> AtspiElement::children(int limit) const
{
    QList<AccessibilityElementPtr> list;
    gint count = 0;
    AccessibilityStatus status =
        guarded(*m_budget, [&](GError **e) { count = atspi_accessible_get_child_count(m_object.get(), e); });
    if (status != AccessibilityStatus::success)
        return {status, std::nullopt};
    for (gint i = 0; i < std::min(count, gint(limit)); ++i) {
        Object child;
        status = guarded(*m_budget,
                         [&](GError **e) { child = adopt(atspi_accessible_get_child_at_index(m_object.get(), i, e)); });
        if (status != AccessibilityStatus::success)
            return {status, std::nullopt};
        if (child)
            list.append(wrap(std::move(child)));
    }
    return {AccessibilityStatus::success, list};
}

AccessibilityRead<AccessibilityElementPtr> AtspiElement::element(ElementAttribute attribute) const
{
    switch (attribute) {
    case ElementAttribute::focusedWindow:
        if (!m_activeWindow)
            return {AccessibilityStatus::noValue, std::nullopt};
        return {AccessibilityStatus::success, wrap(m_activeWindow)};
    case ElementAttribute::focusedElement:
        if (!m_activeWindow)
            return {AccessibilityStatus::noValue, std::nullopt};
        return findFocused();
    case ElementAttribute::parent: {
        Object parent;
        const AccessibilityStatus status =
            guarded(*m_budget, [&](GError **e) { parent = adopt(atspi_accessible_get_parent(m_object.get(), e)); });
        if (status != AccessibilityStatus::success)
            return {status, std::nullopt};
        if (!parent)
            return {AccessibilityStatus::noValue, std::nullopt};
        return {status, wrap(std::move(parent))};
    }
    case ElementAttribute::titleElement: {
        Object label;
        const AccessibilityStatus status = guarded(*m_budget, [&](GError **e) {
            GArray *relations = atspi_accessible_get_relation_set(m_object.get(), e);
            if (!relations)
                return;
            for (guint i = 0; i < relations->len; ++i) {
                AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
                if (!label && atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY
                    && atspi_relation_get_n_targets(relation) > 0)
                    label = adopt(atspi_relation_get_target(relation, 0));
                g_object_unref(relation);
            }
            g_array_free(relations, TRUE);
        });
        if (status != AccessibilityStatus::success)
            return {status, std::nullopt};
        if (!label)
            return {AccessibilityStatus::noValue, std::nullopt};
        return {status, wrap(std::move(label))};
    }
    }
    return {AccessibilityStatus::unsupported, std::nullopt};
}

// AT-SPI has no "focused element" of an application: the one the application reported
// taking the focus last that has it still, or else the element with the focused state,
// looked for in the active window, depth first, within the search limits.
AccessibilityRead<AccessibilityElementPtr> AtspiElement::findFocused() const
{
    if (Object reported = reportedFocus())
        return {AccessibilityStatus::success, wrap(std::move(reported))};
    struct Level {
        Object object;
        int depth;
    };
    std::vector<Level> pending{{m_activeWindow, 0}};
    while (!pending.empty()) {
        Level level = std::move(pending.back());
        pending.pop_back();
        if (hasState(level.object.get(), ATSPI_STATE_FOCUSED))
            return {AccessibilityStatus::success, wrap(level.object)};
        if (m_budget->exhausted)
            return {AccessibilityStatus::cannotComplete, std::nullopt};
        if (level.depth >= m_limits.focusSearchDepth)
            continue;
        const AtspiElement parent(level.object, m_budget, m_limits);
        AccessibilityRead<QList<AccessibilityElementPtr>> children = parent.children(m_limits.focusSearchChildren);
        if (!children.value)
            continue;
        for (auto it = children.value->crbegin(); it != children.value->crend(); ++it)
            pending.push_back({static_cast<const AtspiElement &>(**it).m_object, level.depth + 1});
    }
    return {AccessibilityStatus::noValue, std::nullopt};
}

Object AtspiElement::reportedFocus() const
{
    const AtspiApplication *application = m_object->parent.app;
    if (!application || !application->bus_name)
        return {};
    for (const QByteArray &path : AtspiFocusEvents::recentlyFocused(QByteArray(application->bus_name))) {
        Object reported = adopt(_atspi_ref_accessible(application->bus_name, path.constData()));
        if (reported && hasTheFocus(reported.get()))
            return reported;
        if (m_budget->exhausted)
            return {};
    }
    return {};
}

// An item of a list, table or tree has the keyboard focus only while its view has it: Qt 5
// calls the current item focused whether or not its view is.
bool AtspiElement::hasTheFocus(AtspiAccessible *object) const
{
    if (!hasState(object, ATSPI_STATE_FOCUSED))
        return false;
    AtspiRole role = ATSPI_ROLE_INVALID;
    if (guarded(*m_budget, [&](GError **e) { role = atspi_accessible_get_role(object, e); })
        != AccessibilityStatus::success)
        return false;
    const bool item = role == ATSPI_ROLE_TABLE_CELL || role == ATSPI_ROLE_LIST_ITEM || role == ATSPI_ROLE_TREE_ITEM
        || role == ATSPI_ROLE_TABLE_COLUMN_HEADER || role == ATSPI_ROLE_TABLE_ROW_HEADER;
    if (!item)
        return true;
    Object view;
    if (guarded(*m_budget, [&](GError **e) { view = adopt(atspi_accessible_get_parent(object, e)); })
        != AccessibilityStatus::success)
        return false;
    return view && hasState(view.get(), ATSPI_STATE_FOCUSED);
}

// An element whose every read, and the elements it hands out, are made from within a GLib
// dispatch (see AtspiBus.h), whatever the caller is in the middle of.
class DispatchedElement final : public AccessibilityElement {
public:
    explicit DispatchedElement(AccessibilityElementPtr inner)
        : m_inner(std::move(inner))
    {
    }
    static AccessibilityElementPtr wrap(AccessibilityElementPtr inner)
    {
        return inner ? std::make_shared<DispatchedElement>(std::move(inner)) : inner;
    }

    AccessibilityRead<QString> text(TextAttribute attribute) const override
    {
        return AtspiBus::withinDispatch([&] { return m_inner->text(attribute); });
    }
    AccessibilityRead<AccessibilityElementPtr> element(ElementAttribute attribute) const override
    {
        AccessibilityRead<AccessibilityElementPtr> read =
            AtspiBus::withinDispatch([&] { return m_inner->element(attribute); });
        if (read.value)
            read.value = wrap(*read.value);
        return read;
    }
    AccessibilityRead<QList<AccessibilityElementPtr>> children(int limit) const override
    {
        AccessibilityRead<QList<AccessibilityElementPtr>> read =
            AtspiBus::withinDispatch([&] { return m_inner->children(limit); });
        if (read.value) {
            for (AccessibilityElementPtr &child : *read.value)
                child = wrap(child);
        }
        return read;
    }
    AccessibilityRead<TextRange> selectedTextRange() const override
    {
        return AtspiBus::withinDispatch([&] { return m_inner->selectedTextRange(); });
    }
    AccessibilityRead<QString> stringForRange(TextRange range) const override
    {
        return AtspiBus::withinDispatch([&] { return m_inner->stringForRange(range); });
    }

private:
    AccessibilityElementPtr m_inner;
};

} // namespace

AtspiAccessibilityTree::AtspiAccessibilityTree(std::shared_ptr<Executor> owner)
    : AtspiAccessibilityTree(std::move(owner), Limits{})
{
}

AtspiAccessibilityTree::AtspiAccessibilityTree(std::shared_ptr<Executor> owner, Limits limits)
    : m_owner(std::move(owner))
    , m_limits(limits)
    , m_focusedProcess(std::make_unique<X11FocusedProcess>())
{
    if (m_owner->isCurrent()) {
        m_available = AtspiBus::start();
        return;
    }
    // This thread may be the one that serves GLib's default main context: it waits here,
    // not serving it, while libatspi starts there.
    std::promise<bool> started;
    std::future<bool> available = started.get_future();
    m_owner->post([&started] { started.set_value(AtspiBus::start()); }, [&started] { started.set_value(false); });
    m_available = available.get();
}

AtspiAccessibilityTree::~AtspiAccessibilityTree() = default;

std::optional<FrontmostApplication> AtspiAccessibilityTree::frontmostApplication()
{
    if (!m_available)
        return std::nullopt;
    if (!m_owner->isCurrent()) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The accessibility tree was asked off its own thread; nothing was read"));
        return std::nullopt;
    }
    AtspiBus::dropUnreadMessages();
    atspi_set_timeout(gint(m_limits.callTimeout.count()), gint(m_limits.callTimeout.count()));
    std::optional<FrontmostApplication> front = AtspiBus::withinDispatch([this] { return readFrontmostApplication(); });
    if (front)
        front->element = DispatchedElement::wrap(front->element);
    return front;
}

std::optional<FrontmostApplication> AtspiAccessibilityTree::readFrontmostApplication()
{
    auto budget = std::make_shared<Budget>(Budget{SteadyClock::now() + m_limits.budget, m_limits.callTimeout});
    Object desktop = adopt(atspi_get_desktop(0));
    if (!desktop)
        return std::nullopt;
    // Read live every time: the cache is kept up to date by events, which need not have
    // arrived yet when a session starts.
    atspi_accessible_set_cache_mask(desktop.get(), ATSPI_CACHE_NONE);
    // What earlier reads left in libatspi goes first, so that a long day's applications
    // are not all kept.
    AtspiCacheTrim::trim(desktop.get(), m_limits.callTimeout);

    const auto childAt = [&](AtspiAccessible *parent, gint index) {
        Object child;
        guarded(*budget, [&](GError **e) { child = adopt(atspi_accessible_get_child_at_index(parent, index, e)); });
        return child;
    };
    gint applications = 0;
    if (guarded(*budget, [&](GError **e) { applications = atspi_accessible_get_child_count(desktop.get(), e); })
        != AccessibilityStatus::success)
        return std::nullopt;
    const guint ownPid = guint(getpid());
    // Only the program that owns the window the X server gives the keys to is looked at: an
    // "active" state on the bus alone may be stale (a program that missed its deactivation,
    // after a window manager's restart say), and one window's content must never be read for
    // another's. Where the X server cannot tell, the active state decides alone.
    const std::optional<qint64> focusedProcess = m_focusedProcess->focusedProcess();
    for (gint index = 0; index < std::min(applications, gint(m_limits.applications)); ++index) {
        Object application = childAt(desktop.get(), index);
        guint pid = 0;
        if (!application
            || guarded(*budget, [&](GError **e) { pid = atspi_accessible_get_process_id(application.get(), e); })
                != AccessibilityStatus::success
            || pid == ownPid || (focusedProcess && qint64(pid) != *focusedProcess))
            continue;
        gint windows = 0;
        if (guarded(*budget, [&](GError **e) { windows = atspi_accessible_get_child_count(application.get(), e); })
            != AccessibilityStatus::success)
            continue;
        for (gint w = 0; w < std::min(windows, gint(m_limits.focusSearchChildren)); ++w) {
            Object window = childAt(application.get(), w);
            if (!window)
                continue;
            const AtspiElement windowElement(window, budget, m_limits);
            if (!windowElement.hasState(ATSPI_STATE_ACTIVE))
                continue;
            FrontmostApplication front;
            QString name;
            if (guarded(*budget, [&](GError **e) { name = takeString(atspi_accessible_get_name(application.get(), e)); })
                == AccessibilityStatus::success)
                front.localizedName = withLocalPathsAsBaseNames(name);
            front.bundleId = processExecutableName(pid);
            QString toolkit;
            const AccessibilityStatus toolkitRead = guarded(
                *budget, [&](GError **e) { toolkit = takeString(atspi_accessible_get_toolkit_name(application.get(), e)); });
            if (toolkitRead == AccessibilityStatus::success && !toolkit.isEmpty())
                front.toolkit = toolkit;
            front.element = std::make_shared<AtspiElement>(application, budget, m_limits, window);
            return front;
        }
    }
    if (focusedProcess && qint64(ownPid) != *focusedProcess)
        AppLog::info(LogCategory::Accessibility,
                     QStringLiteral("The focused window's program shows no active window on the accessibility bus; "
                                    "nothing of it is read"));
    return std::nullopt;
}

} // namespace Velmo
