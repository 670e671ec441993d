// The transfer flow's pieces and the client's window over them.
#include "net/transfer.h"

#include "files/digest.h"

#include <algorithm>

namespace
{

// Seconds an ask waits for its pieces before what is missing is asked again.
const double ask_again = 0.25;

// Forgets all pieces and sizes the buffers for the new whole at once, so that pieces can be stored
// in whatever order they arrive.
void restart(Transfer *t, uint32_t total, const uint8_t digest[20])
{
    t->total = total;
    std::copy(digest, digest + 20, t->digest);
    t->bytes.assign(total, 0);
    t->have.assign(transfer_pieces(total), false);
    t->pieces_in = 0;
    // The window asked for counts only the pieces the whole has.
    uint32_t pieces = (uint32_t)t->have.size();
    // The first ask goes out before the size is known and wants 32 pieces. If the whole has 5, the
    // count drops to 5, or transfer_ask_due would never see the window as complete and would wait
    // out the timer.
    t->asked_count = t->asked_from < pieces ? std::min(t->asked_count, pieces - t->asked_from) : 0;
}

} // namespace

void transfer_begin(Transfer *t, int what, const std::string &name, double now)
{
    transfer_end(t);
    t->active = true;
    t->what = what;
    t->name = name;
    t->next_ask = now;
    // The timeout runs from the start of the download until the first new piece arrives.
    t->last_progress = now;
}

void transfer_end(Transfer *t)
{
    *t = Transfer();
}

bool transfer_ask_due(Transfer *t, double now, uint32_t *first, int *count)
{
    if (!t->active)
        return false;
    // The window asked for is in: ask on at once.
    bool window_in = t->asked_count > 0 && t->asked_from + t->asked_count <= t->have.size();
    // The bound tested above keeps these indexes inside have, which is empty until the size is
    // known.
    for (uint32_t p = t->asked_from; window_in && p < t->asked_from + t->asked_count; ++p)
        window_in = t->have[p];
    if (!window_in && now < t->next_ask)
        return false;
    uint32_t from = 0;
    while (from < t->have.size() && t->have[from])
        ++from;
    // Nothing is missing. While the size is unknown, have is empty as well, so total tells the two
    // cases apart.
    if (t->total > 0 && from >= t->have.size())
        return false;
    int n = 0;
    uint32_t pieces = t->total > 0 ? (uint32_t)t->have.size() : (uint32_t)TRANSFER_WINDOW;
    // With 40 pieces and the first 32 in, this asks for 8 from piece 32. If only piece 3 is
    // missing among those 32, it asks for 3 to 34, and the repeats are passed over on arrival.
    while (n < TRANSFER_WINDOW && from + (uint32_t)n < pieces)
        ++n;
    t->asked_from = from;
    t->asked_count = (uint32_t)n;
    t->next_ask = now + ask_again;
    *first = from;
    *count = n;
    return true;
}

void transfer_write_ask(WireWriter *w, uint32_t id, uint32_t key, int what, const std::string &name, uint32_t first,
                        int count)
{
    w->u8(NET_TRANSFER_ASK);
    w->u32(id);
    w->u32(key);
    w->u8(what);
    w->u8(count);
    w->u32(first);
    int n = (int)std::min<size_t>(name.size(), NET_TRACK_NAME_MAX);
    w->u8(n);
    w->text(name, n);
}

bool transfer_read_ask(const uint8_t *b, int length, TransferAsk *ask)
{
    // The fixed part is checked first, because b[15] can be read only when 16 bytes are there.
    if (length < TRANSFER_ASK_BYTES || TRANSFER_ASK_BYTES + b[15] > length)
        return false;
    ask->what = b[9];
    // A count of 0 becomes 1 and 200 becomes 32. The first piece is not checked here, since the
    // size of the whole is not known yet.
    ask->count = std::clamp((int)b[10], 1, (int)TRANSFER_WINDOW);
    ask->first = wire_u32(b, 11);
    ask->name.assign((const char *)b + TRANSFER_ASK_BYTES, b[15]);
    return true;
}

void transfer_write_piece(WireWriter *w, int what, const std::string &name, const std::string &whole,
                          const uint8_t digest[20], uint32_t piece)
{
    w->u8(NET_TRANSFER_PIECE);
    w->u8(what);
    w->u32((uint32_t)whole.size());
    w->u32(piece);
    w->raw(digest, 20);
    int n = (int)std::min<size_t>(name.size(), NET_TRACK_NAME_MAX);
    w->u8(n);
    w->text(name, n);
    size_t at = (size_t)piece * TRANSFER_PIECE_BYTES;
    // A whole of 2500 bytes puts 452 bytes in piece 2, from offset 2048. An empty whole, or a
    // piece past the end, gives a header without data.
    if (at < whole.size())
        w->raw(whole.data() + at, (int)std::min<size_t>(TRANSFER_PIECE_BYTES, whole.size() - at));
}

int transfer_take(Transfer *t, const uint8_t *b, int length, double now)
{
    if (!t->active || length < TRANSFER_PIECE_HEADER || TRANSFER_PIECE_HEADER + b[30] > length)
        return TRANSFER_PASSED;
    std::string name((const char *)b + TRANSFER_PIECE_HEADER, b[30]);
    if (b[1] != t->what || name != t->name)
        return TRANSFER_PASSED;
    uint32_t total = wire_u32(b, 2);
    if (total == 0)
        return TRANSFER_NONE;
    // Checked before restart, which allocates the announced size.
    if (total > TRANSFER_MAX_BYTES)
        return TRANSFER_BROKEN;
    int at = TRANSFER_PIECE_HEADER + b[30];
    if (t->total != total || !std::equal(b + 10, b + 30, t->digest))
        restart(t, total, b + 10); // the first piece, or the whole changed on the server
    return transfer_take_bytes(t, wire_u32(b, 6), b + at, length - at, now);
}

// Does not make the transfer active: transfer_begin has to come first, or transfer_take_bytes
// passes over every piece.
void transfer_expect(Transfer *t, uint32_t total, const uint8_t digest[20])
{
    restart(t, total, digest);
}

int transfer_take_bytes(Transfer *t, uint32_t piece, const uint8_t *bytes, int size, double now)
{
    // A repeated piece leaves last_progress alone, so repeats don't put off the timeout.
    if (!t->active || piece >= t->have.size() || t->have[piece])
        return TRANSFER_PASSED;
    size_t offset = (size_t)piece * TRANSFER_PIECE_BYTES;
    // The subtraction can't wrap, because a piece number below have.size() starts inside the
    // whole.
    if (size < 0 || (size_t)size != std::min<size_t>(TRANSFER_PIECE_BYTES, t->total - offset))
        return TRANSFER_PASSED;
    std::copy(bytes, bytes + size, t->bytes.begin() + (long)offset);
    t->have[piece] = true;
    ++t->pieces_in;
    t->last_progress = now;
    if (t->pieces_in < t->have.size())
        return TRANSFER_ADDED;
    uint8_t check[20];
    digest_bytes(t->bytes.data(), t->bytes.size(), check);
    // The transfer stays active after a mismatch, as it does after success; ending it is left to
    // the caller.
    if (!std::equal(check, check + 20, t->digest))
        return TRANSFER_BROKEN;
    return TRANSFER_DONE;
}
