#include "core/AppConfig.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

class AppConfigTest : public ::testing::Test {
protected:
    void TearDown() override { AppConfig::overrideForTesting(std::nullopt); }
};

struct ConfigCase {
    const char *name;
    QVariantMap values;
    QString apiBaseURL;
    QString authServiceURL;
    QString callbackURL;
    std::optional<QString> redirectURL;
};

QString text(const std::optional<QUrl> &url)
{
    return url ? url->toString() : QStringLiteral("<none>");
}

} // namespace

TEST_F(AppConfigTest, DerivedURLs)
{
    const QVariantMap complete = {
        {"VelmoAPIScheme", "https"}, {"VelmoAPIBaseURL", "api.example.test"},
        {"SupabaseScheme", "https"}, {"SupabaseURL", "auth.example.test"}, {"VelmoURLScheme", "velmo-dev"},
    };
    auto with = [&](std::initializer_list<std::pair<QString, QVariant>> changes, QStringList removed = {}) {
        QVariantMap values = complete;
        for (const auto &[key, value] : changes)
            values.insert(key, value);
        for (const QString &key : removed)
            values.remove(key);
        return values;
    };
    const QString api = "https://api.example.test";
    const QString auth = "https://auth.example.test";

    const std::vector<ConfigCase> cases = {
        {"complete", complete, api, auth, "velmo-dev://auth-callback",
         api + "/auth/app-redirect?scheme=velmo-dev"},
        {"port and path kept, no slash added", with({{"VelmoAPIScheme", "http"}, {"VelmoAPIBaseURL", "127.0.0.1:8080/v1"}}),
         "http://127.0.0.1:8080/v1", auth, "velmo-dev://auth-callback",
         "http://127.0.0.1:8080/v1/auth/app-redirect?scheme=velmo-dev"},
        {"trailing slash kept", with({{"VelmoAPIBaseURL", "api.example.test/"}}), api + "/", auth,
         "velmo-dev://auth-callback", api + "//auth/app-redirect?scheme=velmo-dev"},
        {"API scheme missing", with({}, {"VelmoAPIScheme"}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API scheme empty", with({{"VelmoAPIScheme", ""}}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API base URL empty", with({{"VelmoAPIBaseURL", ""}}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API base URL a number", with({{"VelmoAPIBaseURL", 8080}}), "", auth, "velmo-dev://auth-callback",
         std::nullopt},
        {"API base URL already carrying a scheme", with({{"VelmoAPIBaseURL", "https://api.example.test"}}),
         "https://https://api.example.test", auth, "velmo-dev://auth-callback",
         // Whatever the URL parser makes of the doubled scheme, nothing is stripped.
         QUrl("https://https://api.example.test/auth/app-redirect?scheme=velmo-dev").toString()},
        {"auth URL missing", with({}, {"SupabaseURL"}), api, "", "velmo-dev://auth-callback",
         api + "/auth/app-redirect?scheme=velmo-dev"},
        {"auth scheme a dictionary", with({{"SupabaseScheme", QVariantMap{{"a", "https"}}}}), api, "",
         "velmo-dev://auth-callback", api + "/auth/app-redirect?scheme=velmo-dev"},
        {"URL scheme missing", with({}, {"VelmoURLScheme"}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme empty", with({{"VelmoURLScheme", ""}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme a number", with({{"VelmoURLScheme", 3}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme a bool", with({{"VelmoURLScheme", true}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"nothing configured", QVariantMap{}, "", "", "velmo://auth-callback", std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig::overrideForTesting(c.values);
        EXPECT_EQ(AppConfig::apiBaseURL(), c.apiBaseURL);
        EXPECT_EQ(AppConfig::authServiceURL(), c.authServiceURL);
        EXPECT_EQ(text(AppConfig::authCallbackURL()), c.callbackURL);
        EXPECT_EQ(text(AppConfig::webAuthRedirectURL()), c.redirectURL.value_or("<none>"));
    }
}

TEST_F(AppConfigTest, StringReadsOnlyTextValues)
{
    AppConfig::overrideForTesting(QVariantMap{
        {"SupabaseAnonKey", "public-key"}, {"Number", 1.5}, {"Flag", false}, {"List", QVariantList{"x"}}});
    EXPECT_EQ(AppConfig::string("SupabaseAnonKey"), "public-key");
    EXPECT_EQ(AppConfig::string("Number"), "");
    EXPECT_EQ(AppConfig::string("Flag"), "");
    EXPECT_EQ(AppConfig::string("List"), "");
    EXPECT_EQ(AppConfig::string("Missing"), "");
}

TEST_F(AppConfigTest, ShippedFileIsReadWhenNotOverridden)
{
    AppConfig::overrideForTesting(std::nullopt);
    // The configuration shipped in resources/config/velmo.json.
    EXPECT_TRUE(AppConfig::apiBaseURL().startsWith("https://"));
    EXPECT_TRUE(AppConfig::authServiceURL().startsWith("https://"));
    EXPECT_EQ(AppConfig::urlScheme(), "velmo");
    EXPECT_TRUE(AppConfig::infoDictionary().contains("SupabaseAnonKey"));
}
