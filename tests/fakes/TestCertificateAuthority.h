// A throw-away certificate authority for TLS tests, made once per test process with the
// openssl command-line tool: a CA and a server certificate for 127.0.0.1 signed by it.
// Servers present the server certificate; clients trust only the CA.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace Velmo::Testing {

class TestCertificateAuthority {
public:
    // Generated on first use; aborts the test run when openssl fails.
    static const TestCertificateAuthority &shared();

    QSslConfiguration serverConfiguration() const;
    // Trusts the throw-away CA and nothing else.
    QSslConfiguration clientConfiguration() const;

    QSslCertificate authority;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

} // namespace Velmo::Testing
