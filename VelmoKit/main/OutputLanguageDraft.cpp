/*
 * Keeps an editable list of output-language IDs whose size, Auto included, never grows past the
 * limit through add(). add() and remove() never insert or drop Auto, and forCycle and listToSave
 * both put exactly one Auto in front. toggle() chooses between remove() and add() using canAdd(),
 * which also honours the server's lock.
 */
#include "main/OutputLanguageDraft.h"

#include "core/OutputLanguage.h"

namespace Velmo {

namespace {

const QString &autoID()
{
    // Read once and reused on every later call.
    static const QString id = OutputLanguage::auto_().rawValue;
    return id;
}

} // namespace

OutputLanguageDraft OutputLanguageDraft::forCycle(const OutputLanguageConfiguration &configuration)
{
    QStringList ids = OutputLanguageConfiguration::effectivePreferredIDs(
        configuration.userPreferences.preferredOutputLanguages, configuration.languages);
    // Removing every Auto and then prepending one leaves a single Auto at index 0, wherever the
    // configuration had put it.
    ids.removeAll(autoID());
    ids.prepend(autoID());
    return OutputLanguageDraft(ids);
}

bool OutputLanguageDraft::canAdd(const OutputLanguageOption &option) const
{
    return !contains(option.id) && !atLimit() && !option.locked;
}

void OutputLanguageDraft::add(const QString &id)
{
    const QString canonical = OutputLanguage::normalizeID(id);
    // The check runs on the normalized ID, so two spellings of one language count as one. count()
    // includes Auto, so a draft from forCycle has room for four more languages.
    if (canonical == autoID() || contains(canonical) || count() >= limit)
        return;
    m_ids.append(canonical);
}

void OutputLanguageDraft::remove(const QString &id)
{
    if (id == autoID())
        return;
    m_ids.removeAll(id);
}

void OutputLanguageDraft::toggle(const OutputLanguageOption &option)
{
    if (contains(option.id))
        remove(option.id);
    else if (canAdd(option))
        add(option.id);
}

QStringList OutputLanguageDraft::listToSave() const
{
    QStringList list = m_ids;
    if (list.isEmpty()) {
        list = {autoID()};
    } else if (list.first() != autoID()) {
        list.removeAll(autoID());
        list.prepend(autoID());
    }
    // Prepending Auto to a list that lacked it can make six entries. For example, [fr, de, es, it,
    // pt] becomes [Auto, fr, de, es, it, pt], and mid(0, 5) drops pt.
    return list.mid(0, limit);
}

} // namespace Velmo
