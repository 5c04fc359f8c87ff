#include "platform/LocalPaths.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(LocalPaths, BecomeTheirBaseNamesWhereverTheyStandInADescription)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Editors that name the file by its path, or its folder in brackets.
        {"/home/ana/notes.txt - Mousepad", "notes.txt - Mousepad"},
        {"*/home/ana/notes.txt - Mousepad", "*notes.txt - Mousepad"},
        {"notes.txt (~/Documents) - gedit", "notes.txt (Documents) - gedit"},
        {"/home/ana/My Documents/plan v2.txt - Mousepad", "plan v2.txt - Mousepad"},
        {"~/src/velmo/", "velmo"},
        // Terminals: the prompt's user, host and working folder.
        {"ana@desk: ~/project", "ana@desk: project"},
        {"ana@desk:~/project", "ana@desk:project"},
        {"root@desk: /etc/nginx", "root@desk: nginx"},
        {"ana@desk: ~", "ana@desk: ~"},
        // IDEs.
        {"main.cpp - [/home/ana/work/velmo] - CLion", "main.cpp - [velmo] - CLion"},
        {"velmo [~/work/velmo] – main.cpp", "velmo [velmo] – main.cpp"},
        {"Editing \"/srv/data/report.csv\", line 3", "Editing \"report.csv\", line 3"},
        {"Saved to /tmp/out.log.", "Saved to out.log."},
        {"Saved to /tmp/out.log. See docs/intro", "Saved to out.log. See docs/intro"},
        // Quotes as typeset, which GTK titles use.
        {"Open “/home/ana/report.odt”", "Open “report.odt”"},
        {"Öffnen „/home/ana/Bericht.odt“", "Öffnen „Bericht.odt“"},
        {"Ouvrir «/home/ana/rapport.odt»", "Ouvrir «rapport.odt»"},
        {"Ouvrir « /home/ana/rapport.odt »", "Ouvrir « rapport.odt »"},
        {"Copy of ‘~/notes/todo.txt’", "Copy of ‘todo.txt’"},
        {"‹/etc/hosts›", "‹hosts›"},
        // After a semicolon, as in a list of paths.
        {"logs: /var/a/b.log;/var/e/f.log", "logs: b.log;f.log"},
        // A folder with spaces in the middle of the path, however many.
        {"/home/ana/Secret Project X/notes.txt - Mousepad", "notes.txt - Mousepad"},
        {"/home/ana/Client A/Plans 2025/Q1 budget.ods - LibreOffice Calc", "Q1 budget.ods - LibreOffice Calc"},
        {"*/home/ana/Secret Project X/notes.txt | Kate", "*notes.txt | Kate"},
        // Another user's home folder.
        {"~bob/private/keys.txt - Mousepad", "keys.txt - Mousepad"},
        {"cat ~svc-backup$/etc/x.conf", "cat x.conf"},
        // File addresses, escaped as addresses are.
        {"file:///home/ana/Annual%20report.pdf - Document Viewer", "Annual report.pdf - Document Viewer"},
        {"FILE:///home/ana/", "ana"},
        // Web addresses keep their paths: nothing on this machine.
        {"Docs – https://example.com/home/ana/guide.html – Firefox", "Docs – https://example.com/home/ana/guide.html – Firefox"},
        {"//example.com/a/b", "//example.com/a/b"},
        {"“https://example.com/home/ana/Secret Project/x”", "“https://example.com/home/ana/Secret Project/x”"},
        {"/home/ana/a b.txt https://example.com/c/d", "a b.txt https://example.com/c/d"},
        // Not paths.
        {"and/or TCP/IP 12/05/2024", "and/or TCP/IP 12/05/2024"},
        {"a / b", "a / b"},
        {"~bob", "~bob"},
        {"~ bob/x", "~ bob/x"},
        {"src/main.cpp - Kate", "src/main.cpp - Kate"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(withLocalPathsAsBaseNames(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(LocalPaths, SeveralPathsInOneTextEachBecomeTheirBaseName)
{
    EXPECT_EQ(withLocalPathsAsBaseNames(QStringLiteral("diff /home/ana/a.txt ~/b.txt (file:///tmp/c.txt)")),
              QStringLiteral("diff a.txt b.txt (c.txt)"));
}
