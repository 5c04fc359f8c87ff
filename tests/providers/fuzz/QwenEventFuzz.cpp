// Fuzzes the readers of the JSON recogniser protocols: one server message (first byte picks
// a text or a binary frame and the client's situation), then every reader that a client
// would run on it. Any failure other than VelmoError is a finding.
//
// Build (clang 14 miscompiles coroutines under UBSan's "function" check with coverage, so
// that one check is left out):
//   CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release \
//     -DVELMO_BUILD_FUZZERS=ON -DVELMO_TEST_SUBSYSTEMS=providers \
//     -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all" \
//     -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
//   ninja -C build-fuzz QwenEventFuzz
//   build-fuzz/tests/QwenEventFuzz -max_total_time=60 <scratch dir> tests/providers/fuzz/corpus_QwenEventFuzz
#include "foundation/VelmoError.h"
#include "providers/QwenOmniEvents.h"
#include "providers/QwenRealtimeEvents.h"
#include "providers/RealtimeEventMessage.h"

#include <cstddef>
#include <cstdint>

using namespace Velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const WebSocketMessage message = (mode & 1) ? WebSocketMessage::makeBinary(payload)
                                                : WebSocketMessage::makeText(QString::fromUtf8(payload));
    QJsonObject event;
    try {
        event = parseRealtimeEventMessage(message);
    } catch (const VelmoError &) {
        return 0;
    }

    for (const QString client : {QStringLiteral("Qwen ASR"), QStringLiteral("Qwen Omni")}) {
        try {
            checkSessionCreated(event, client);
        } catch (const VelmoError &) {
        }
        try {
            checkSessionUpdated(event, client);
        } catch (const VelmoError &) {
        }
    }

    QwenTranscript transcript;
    transcript.currentPartial = QStringLiteral("partial");
    applyQwenStreamEvent(transcript, event);
    (void)transcript.finalText();

    OmniTurnState turn;
    turn.currentTurnUsedOverride = mode & 2;
    turn.currentTurnHadResponseProgress = mode & 4;
    turn.fallbackAttempted = mode & 8;
    turn.inputTranscriptCompleted = mode & 16;
    applyOmniEvent(turn, event, {.stopping = bool(mode & 32), .commitAwaited = bool(mode & 64)});
    (void)responseOutputText(event);
    (void)responseStatus(event);
    (void)responseFailureReason(event);
    return 0;
}
