// The output-language cycle being edited in the manager sheet: Auto locked in first place,
// then the languages in the order they were added, five entries at most. Plain value;
// what it sends goes through the configuration cache, which keeps only enabled languages.
#pragma once

#include "core/OutputLanguageConfiguration.h"

#include <QStringList>

namespace Velmo {

class OutputLanguageDraft {
public:
    static constexpr int limit = 5;

    OutputLanguageDraft() = default;
    explicit OutputLanguageDraft(QStringList ids)
        : m_ids(std::move(ids))
    {
    }

    // The cycle a configuration holds now, Auto first.
    static OutputLanguageDraft forCycle(const OutputLanguageConfiguration &configuration);

    const QStringList &ids() const { return m_ids; }
    int count() const { return int(m_ids.size()); }
    bool atLimit() const { return count() >= limit; }
    bool contains(const QString &id) const { return m_ids.contains(id); }
    // Not in the draft yet, room left and not locked by the server.
    bool canAdd(const OutputLanguageOption &option) const;

    // Adds the canonical identifier unless it is Auto, already present or the draft is full.
    void add(const QString &id);
    // Removes every entry equal to `id`; Auto stays.
    void remove(const QString &id);
    // A selected option is removed, an addable one added; anything else is left alone.
    void toggle(const OutputLanguageOption &option);

    // The list to save: Auto in front and at most five entries.
    QStringList listToSave() const;

    bool operator==(const OutputLanguageDraft &) const = default;

private:
    QStringList m_ids;
};

} // namespace Velmo
