// The race server's side of transfers: the record lap's demo, the source of
// a track and the track's archive, sent a window at a time within each
// client's share (1024 pieces a second, bursts of 64) and the server's
// (4096 pieces a second in all, about 4 MB), so that downloads never take
// the line the race needs.
#include "net/server_local.h"

#include "files/digest.h"
#include "net/track_travel.h"
#include "net/transfer.h"

namespace
{

const double pieces_per_second = 1024, pieces_burst = 64, all_pieces_per_second = 4096, all_pieces_burst = 256;

bool may_send(Server *s, ServerClient *c, double now)
{
    return rate_take(&c->transfer_rate, now, pieces_per_second, pieces_burst) &&
           rate_take(&s->transfer_rate, now, all_pieces_per_second, all_pieces_burst);
}

// The whole asked for and its digest; null when the server has none.
const ServerWhole *whole_of(Server *s, int what, const std::string &name)
{
    for (size_t i = 0; i < s->tracks.size(); ++i) {
        ServerTrack &t = s->tracks[i];
        if (t.folder != name)
            continue;
        ServerWhole *w = nullptr;
        switch (what) {
        case TRANSFER_RECORD_LAP:
            w = &s->record_wholes[i];
            if (w->bytes != s->record_demos[i]) {
                w->bytes = s->record_demos[i];
                digest_bytes(w->bytes.data(), w->bytes.size(), w->digest);
            }
            return w;
        case TRANSFER_TRACK_SOURCE:
            w = &t.source;
            break;
        case TRANSFER_TRACK:
            w = &t.bundle;
            // Made when first asked for; a track too large to travel stays
            // empty and is answered as none.
            if (!w->made) {
                w->made = true;
                if (!track_bundle_make(t.folder, &w->bytes))
                    server_log("the track %s can't be sent: its files are missing or too large", t.folder.c_str());
                digest_bytes(w->bytes.data(), w->bytes.size(), w->digest);
            }
            break;
        default:
            return nullptr;
        }
        return w;
    }
    return nullptr;
}

} // namespace

void server_sources_open(Server *s)
{
    for (ServerTrack &t : s->tracks) {
        TrackSource source;
        if (!track_source_of(t.folder, &source))
            continue;
        t.source.bytes = track_source_text(source);
        t.source.made = true;
        digest_bytes(t.source.bytes.data(), t.source.bytes.size(), t.source.digest);
    }
    s->record_wholes.assign(s->tracks.size(), ServerWhole());
}

void take_transfer_ask(Server *s, int slot, const uint8_t *b, int length, double now)
{
    TransferAsk ask;
    if (!transfer_read_ask(b, length, &ask))
        return;
    const ServerWhole *whole = whole_of(s, ask.what, ask.name);
    static const std::string none;
    static const uint8_t no_digest[20] = {};
    const std::string &bytes = whole ? whole->bytes : none;
    const uint8_t *digest = whole ? whole->digest : no_digest;
    uint32_t pieces = transfer_pieces((uint32_t)bytes.size());
    ServerClient &c = s->clients[slot];
    if (bytes.empty()) {
        if (may_send(s, &c, now)) {
            WireWriter w;
            transfer_write_piece(&w, ask.what, ask.name, bytes, digest, 0);
            send_client(s, slot, w);
        }
        return;
    }
    for (uint32_t p = ask.first; p < pieces && p < ask.first + (uint32_t)ask.count; ++p) {
        if (!may_send(s, &c, now))
            break; // the client asks again for what did not come
        WireWriter w;
        transfer_write_piece(&w, ask.what, ask.name, bytes, digest, p);
        send_client(s, slot, w);
    }
}
