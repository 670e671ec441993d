// The transfer flow's pieces taken by a download, and the texts that come
// whole through it: a track's source and the generator's mark.
#include "fuzz_target.h"

#include "net/track_travel.h"
#include "net/transfer.h"

#include <string>

FUZZ_TARGET(transfer)
{
    // The bytes as a run of pieces (a length byte before each).
    Transfer t;
    transfer_begin(&t, TRANSFER_TRACK, "quarry", 0);
    size_t at = 0;
    while (at < size) {
        size_t n = std::min<size_t>(data[at], size - at - 1);
        uint8_t piece[NET_MAX_DATAGRAM] = {NET_TRANSFER_PIECE};
        std::copy(data + at + 1, data + at + 1 + n, piece + 1);
        int result = transfer_take(&t, piece, (int)n + 1, 1);
        if (t.bytes.size() > TRANSFER_MAX_BYTES || t.pieces_in > t.have.size())
            __builtin_trap();
        if (result == TRANSFER_DONE && t.bytes.size() != t.total)
            __builtin_trap();
        uint32_t first;
        int count;
        if (transfer_ask_due(&t, 2, &first, &count) && (count < 1 || count > TRANSFER_WINDOW))
            __builtin_trap();
        at += n + 1;
    }
    TransferAsk ask;
    if (transfer_read_ask(data, (int)size, &ask) && (ask.count < 1 || ask.count > TRANSFER_WINDOW))
        __builtin_trap();

    std::string text((const char *)data, size);
    TrackSource source;
    if (track_source_parse(text, &source)) {
        TrackSource again;
        if (!track_source_parse(track_source_text(source), &again) || again.generated != source.generated)
            __builtin_trap();
    }
    TrackgenMark mark;
    trackgen_mark_parse(text, &mark);
}
