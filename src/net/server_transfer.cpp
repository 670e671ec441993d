// The race server's side of transfers: the record lap's demo, the source of
// a track and the track's archive, sent a window at a time to clients that
// passed the password, within each network's share (1024 pieces a second,
// bursts of 64, however many clients and ports it joins with) and the
// server's (4096 pieces a second in all, about 4 MB; a quarter of that
// while riders race, whose state comes first), so that downloads never take
// the line the race needs. A track's archive is made on a thread of its
// own ahead of its race, and only the current track's (and one asked for
// besides) is kept.
#include "net/server_local.h"

#include "files/digest.h"
#include "files/game_file.h"
#include "net/track_travel.h"
#include "net/transfer.h"
#include "race/ride.h"

namespace
{

const double pieces_per_second = 1024, pieces_burst = 64, all_pieces_per_second = 4096, all_pieces_burst = 256;
const size_t max_transfer_networks = 256;

bool riders_racing(const Server &s)
{
    if (s.race_phase != RACE_RUNNING)
        return false;
    for (const ServerClient &c : s.clients)
        if (c.used && c.phase == PHASE_READY)
            return true;
    return false;
}

bool may_send(Server *s, ServerClient *c, double now)
{
    double all = riders_racing(*s) ? all_pieces_per_second / 4 : all_pieces_per_second;
    return rate_allow(&s->transfer_rates, net_network_hash(c->address), now, pieces_per_second, pieces_burst,
                      max_transfer_networks) &&
           rate_take(&s->transfer_rate, now, all, all_pieces_burst);
}

void start_bundle(Server *s, size_t track)
{
    if (s->bundle_job)
        return;
    s->bundle_job.reset(new BundleJob);
    BundleJob *job = s->bundle_job.get();
    job->track = track;
    std::string folder = s->tracks[track].folder;
    job->thread = std::thread([job, folder] {
        ServerWhole &w = job->whole;
        w.made = true;
        if (!track_bundle_make(folder, &w.bytes))
            w.bytes.clear();
        digest_bytes(w.bytes.data(), w.bytes.size(), w.digest);
        job->done = true;
    });
}

// The whole asked for and its digest; null when the server has none.
// `*pending`: a track's archive not made yet (asked again, it will be).
const ServerWhole *whole_of(Server *s, int what, const std::string &name, bool *pending)
{
    *pending = false;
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
        case TRANSFER_RECORD_RIDE:
            w = &s->record_rides[i];
            // Read when first asked for (a few MB) and kept; a new record
            // puts its own in.
            if (!w->made) {
                w->made = true;
                std::string name = record_ride_file(*s, t.folder);
                GameFile *f = gf_open(name.c_str(), "rb");
                if (f && gf_remaining(f) <= RIDE_UNPACKED_MAX) {
                    w->bytes.resize(gf_remaining(f));
                    if (gf_read(f, &w->bytes[0], w->bytes.size()) != w->bytes.size())
                        w->bytes.clear();
                }
                gf_close(f);
                digest_bytes((const uint8_t *)w->bytes.data(), w->bytes.size(), w->digest);
            }
            return w;
        case TRANSFER_TRACK_SOURCE:
            w = &t.source;
            break;
        case TRANSFER_TRACK:
            w = &t.bundle;
            // A track too large to travel stays empty and is answered as
            // none.
            if (!w->made) {
                start_bundle(s, i);
                *pending = true;
                return nullptr;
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
    s->record_rides.assign(s->tracks.size(), ServerWhole());
}

void server_bundles_step(Server *s)
{
    if (s->tracks.empty())
        return;
    size_t current = (size_t)s->track_index;
    if (s->bundle_job && s->bundle_job->done) {
        std::unique_ptr<BundleJob> job = std::move(s->bundle_job);
        job->thread.join();
        ServerTrack &t = s->tracks[job->track];
        if (job->whole.bytes.empty())
            server_log("the track %s can't be sent: its files are missing or too large", t.folder.c_str());
        t.bundle = std::move(job->whole);
        // Kept: the current track's archive and the one just made.
        for (size_t i = 0; i < s->tracks.size(); ++i)
            if (i != current && i != job->track)
                s->tracks[i].bundle = ServerWhole();
    }
    // The rotation's track is made ready before anyone asks.
    if (!s->tracks[current].bundle.made)
        start_bundle(s, current);
}

void take_transfer_ask(Server *s, int slot, const uint8_t *b, int length, double now)
{
    TransferAsk ask;
    // Nothing travels to a client that has not passed the password.
    if (!s->clients[slot].admitted || !transfer_read_ask(b, length, &ask))
        return;
    bool pending;
    const ServerWhole *whole = whole_of(s, ask.what, ask.name, &pending);
    if (pending)
        return; // the client asks again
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
