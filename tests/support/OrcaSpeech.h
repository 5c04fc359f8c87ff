// What the desktop's screen reader says of the test's own windows: Orca, started for the
// test program and stopped with it, its speech read from its debug output (the words it
// hands the speech server, so no audio is needed). A reader hears the app only as Orca
// speaks it: an event Orca ignores says nothing, whatever the bus carried. VELMO_ORCA_LOG
// names a file that gets Orca's whole debug output too, to see why it said what it said.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Velmo::Testing {

class OrcaSpeech {
public:
    // Starts Orca and waits until it is ready to speak.
    OrcaSpeech();
    ~OrcaSpeech();
    OrcaSpeech(const OrcaSpeech &) = delete;
    OrcaSpeech &operator=(const OrcaSpeech &) = delete;

    // Why Orca is not speaking (not installed, did not start), or nothing.
    std::optional<QString> missing() const;

    // What Orca says of this application while `make` runs, until each of `expected` has
    // been said (or a minute has passed): each utterance a line, in order.
    QStringList spokenDuring(const std::function<void()> &make, const QStringList &expected);

    struct Shared;

private:
    std::unique_ptr<Shared> m_shared;
};

// How many times `words` are said in `spoken`.
int timesSaid(const QStringList &spoken, const QString &words);

// A transition a user makes, what Orca is to say for it once each, and what it must not say.
struct SpokenOnce {
    const char *transition;
    std::function<void()> make;
    QStringList said;
    QStringList unsaid = {};
};

// Makes each transition in turn and checks what Orca says of it.
void expectSpokenOnce(OrcaSpeech &orca, const std::vector<SpokenOnce> &transitions);

} // namespace Velmo::Testing
