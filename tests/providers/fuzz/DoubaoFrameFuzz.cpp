// libFuzzer target for what a binary-protocol recogniser server can send: the frame
// reader, the error-frame reader and the reading of a result's transcript. Any input must
// end in an outcome, never a crash, a hang or an unbounded allocation.
#include "providers/DoubaoFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray frame = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = Velmo::DoubaoFrame::read(frame);
    if (read.kind == Velmo::DoubaoFrame::ServerFrame::Kind::result)
        (void)Velmo::DoubaoFrame::resultText(read.result);
    (void)Velmo::DoubaoFrame::readError(frame);
    return 0;
}
