// The typed preference store: the user's settings and the caches' stored copies, kept
// across restarts. Values keep their type (bool, integer, double, string, bytes). The
// typed readers follow the platform defaults' conventions: a missing value reads as
// nullopt / false / 0, and numbers and strings convert where the platform's would.
// SettingsPreferenceStore is the on-disk store; InMemoryPreferenceStore serves tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace Velmo {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // The stored value as it was written; an invalid QVariant when missing.
    virtual QVariant object(const QString &key) const = 0;
    virtual void set(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    bool contains(const QString &key) const { return object(key).isValid(); }
    // A string value; numbers read as their decimal text; anything else nullopt.
    std::optional<QString> string(const QString &key) const;
    // A bool; numbers are true when non-zero; strings "true"/"yes"/"1" (any case) are true.
    // Missing or unusable: false.
    bool boolValue(const QString &key) const;
    // An integer or double; numeric strings are parsed; missing or unusable: 0.
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    // Bytes; nullopt when missing or not bytes.
    std::optional<QByteArray> data(const QString &key) const;
};

class InMemoryPreferenceStore final : public PreferenceStore {
public:
    QVariant object(const QString &key) const override { return m_values.value(key); }
    void set(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    const QVariantMap &values() const { return m_values; }

private:
    QVariantMap m_values;
};

} // namespace Velmo
