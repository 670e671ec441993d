// The client's transfers: the record lap downloaded as a ghost, and the
// race's track made or downloaded when the player has no copy of it.
#include "net/client_local.h"

#include "files/file_index.h"
#include "files/game_file.h"
#include "net/track_travel.h"
#include "platform/child_process.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "race/demo.h"
#include "track/track_list.h"

#include <algorithm>
#include <cstring>

namespace
{

void send_ask(NetClient *c, Transfer *t, double now)
{
    uint32_t first;
    int count;
    if (!transfer_ask_due(t, now, &first, &count))
        return;
    WireWriter w;
    transfer_write_ask(&w, c->client_id, c->key, t->what, t->name, first, count);
    send_bytes(c, w);
}

// A failed fetch of the race's track is tried again this long after.
const double fetch_retry_seconds = 15;

void fetch_failed(NetClient *c, const std::string &message, double now)
{
    c->fetch.stage = FETCH_FAILED;
    c->fetch.failed_at = now;
    transfer_end(&c->fetch.transfer);
    show_messagef("%.300s\n", message.c_str());
}

void fetch_download(NetClient *c, double now)
{
    c->fetch.stage = FETCH_DOWNLOAD;
    transfer_begin(&c->fetch.transfer, TRANSFER_TRACK, c->fetch.folder, now);
    show_messagef(_("Downloading the track '%.150s'\n"), c->fetch.folder.c_str());
}

// `message` holds the track's folder as "%.150s".
void fetch_ready(NetClient *c, const char *message)
{
    c->fetch.stage = FETCH_READY;
    transfer_end(&c->fetch.transfer);
    show_messagef(translate(message), c->fetch.folder.c_str());
}

// The source came: a track the generator here can make is made, any other
// downloaded.
void take_source(NetClient *c, const std::vector<uint8_t> &bytes, double now)
{
    TrackFetch &f = c->fetch;
    TrackSource source;
    if (!track_source_parse(std::string(bytes.begin(), bytes.end()), &source) ||
        memcmp(source.digest, f.digest, 20) != 0) {
        zeph_log("The server's track source is not one to make here: %.200s\n",
                 std::string(bytes.begin(), bytes.end()).c_str());
        return fetch_download(c, now);
    }
    // The generator makes the track among the player's own, in the folder
    // of its name: only when that is the server's folder and none of the
    // home's own folders (a hostile server could otherwise name "demos").
    bool own_folder = trackgen_folder_of(source.mark.name) == f.folder && f.folder != "demos" &&
                      f.folder != downloads_folder && f.folder != "server-records";
    if (source.generated && source.mark.version == TRACKGEN_VERSION && own_folder) {
        std::vector<std::string> argv = {game_program("rutvale-trackgen"),
                                         "--seed",
                                         std::to_string(source.mark.seed),
                                         "--style",
                                         source.mark.style,
                                         "--name",
                                         source.mark.name,
                                         "--design",
                                         std::to_string(source.mark.design)};
        f.child = child_start(argv);
        if (f.child >= 0) {
            f.stage = FETCH_MAKING;
            transfer_end(&f.transfer);
            show_messagef(_("Making the track '%.150s' from its seed\n"), f.folder.c_str());
            zeph_log("Running %s --seed %u --style %s --design %d\n", argv[0].c_str(), source.mark.seed,
                     source.mark.style.c_str(), source.mark.design);
            return;
        }
    }
    fetch_download(c, now);
}

void take_track(NetClient *c, const std::vector<uint8_t> &bytes, double now)
{
    TrackFetch &f = c->fetch;
    std::string error;
    if (!track_bundle_unpack(bytes, f.folder, &error))
        return fetch_failed(c, "Can't keep the track from the server: " + error, now);
    if (track_folder_matching(f.folder, f.digest).empty())
        return fetch_failed(c, "The track from the server is not the track it races", now);
    fetch_ready(c, N_("Track '%.150s' downloaded\n"));
}

// Writes a file whole (nothing under its name until all of it is there).
bool write_whole(const std::string &name, const std::vector<uint8_t> &bytes)
{
    GameFile *f = gf_open_new(name.c_str());
    bool ok = f && gf_write(f, bytes.data(), bytes.size()) == bytes.size();
    return f && gf_replace(f, name.c_str()) && ok;
}

void save_ghost_ride(NetClient *c)
{
    Transfer &t = c->ghost_ride;
    // A ride of the record's track: one rider, its header's second line
    // the track.
    std::string head((const char *)t.bytes.data(), std::min<size_t>(t.bytes.size(), 512));
    size_t line = head.find('\n');
    bool ride = head.compare(0, 7, "RV06 1 ") == 0 && line != std::string::npos &&
                head.compare(line + 1, t.name.size() + 1, t.name + "\n") == 0;
    std::string name = server_ride_demo(c->matched_local);
    if (ride && write_whole(name, t.bytes))
        c->ghost_ride_saved = name;
    else
        zeph_log("The record lap's ride from the server was not kept\n");
    transfer_end(&t);
}

void save_ghost(NetClient *c, double now)
{
    Transfer &t = c->ghost;
    const std::string track = t.name;
    if (!plain_track_folder(track) || !ghost_demo_valid(t.bytes, track)) {
        transfer_end(&t);
        show_message(_("The record lap from the server is broken\n"));
        return;
    }
    // Kept where a time trial on the track raced here looks for it: the
    // folder the server's track was matched to (a download, or the
    // player's own of the same layout), never a folder of the server's
    // name, which may be another track of the player's or none at all.
    if (c->matched_folder != track || c->matched_local.empty()) {
        transfer_end(&t);
        show_message(_("The record lap is of a track you do not have\n"));
        return;
    }
    std::string name = server_ghost_demo(c->matched_local);
    bool ok = write_whole(name, t.bytes);
    transfer_end(&t);
    if (!ok) {
        show_message(_("Can't save the record lap\n"));
        return;
    }
    c->ghost_saved = name;
    show_message(_("Record lap saved: race it in Time Trial with Ghost set to Server Record\n"));
    // The ride it was checked from follows, for anyone to ride it again.
    c->ghost_ride_saved.clear();
    transfer_begin(&c->ghost_ride, TRANSFER_RECORD_RIDE, track, now);
}

} // namespace

std::string race_track_here(NetClient *c, const std::string &folder, const uint8_t digest[20], const TrackList &tracks,
                            double now)
{
    if (!plain_track_folder(folder)) {
        show_messagef(_("Can't find track '%.150s'\n"), folder.c_str());
        return std::string();
    }
    if (c->matched_folder == folder && memcmp(c->matched_digest, digest, 20) == 0)
        return c->matched_local;
    TrackFetch &f = c->fetch;
    bool fetching = f.folder == folder && memcmp(f.digest, digest, 20) == 0;
    if (fetching && (f.stage == FETCH_SOURCE || f.stage == FETCH_MAKING || f.stage == FETCH_DOWNLOAD))
        return std::string();
    std::string local = track_folder_matching(folder, digest);
    if (local.empty() && fetching && f.stage == FETCH_FAILED &&
        std::find(tracks.folders.begin(), tracks.folders.end(), folder) != tracks.folders.end())
        local = folder; // the player's own, though it differs: raced as before tracks travelled
    if (!local.empty()) {
        c->matched_folder = folder;
        c->matched_local = local;
        memcpy(c->matched_digest, digest, 20);
        return local;
    }
    // Failed, and nothing of that folder here: asked again after a while
    // (a server busy with other downloads may have starved this one).
    if (fetching && now - f.failed_at < fetch_retry_seconds)
        return std::string();
    f.stage = FETCH_SOURCE;
    f.folder = folder;
    memcpy(f.digest, digest, 20);
    transfer_begin(&f.transfer, TRANSFER_TRACK_SOURCE, folder, now);
    show_messagef(_("Getting the track '%.150s' from the server\n"), folder.c_str());
    return std::string();
}

void client_transfers_step(NetClient *c, double now)
{
    TrackFetch &f = c->fetch;
    if (f.child >= 0) {
        int status = child_poll(f.child);
        if (status >= 0) {
            f.child = -1;
            if (f.stage == FETCH_MAKING) {
                file_index_reset();
                if (!track_folder_matching(f.folder, f.digest).empty())
                    fetch_ready(c, N_("Track '%.150s' made\n"));
                else
                    fetch_download(c, now); // the generator's track differs, or it could not make it here
            }
        }
    }
    if (c->socket < 0)
        return;
    if (transfer_timed_out(f.transfer, now))
        fetch_failed(c, "The server sent no track '" + f.folder + "' (timed out)", now);
    if (transfer_timed_out(c->ghost, now)) {
        transfer_end(&c->ghost);
        show_message(_("The record lap did not come from the server (timed out)\n"));
    }
    if (transfer_timed_out(c->ghost_ride, now))
        transfer_end(&c->ghost_ride);
    send_ask(c, &f.transfer, now);
    send_ask(c, &c->ghost, now);
    send_ask(c, &c->ghost_ride, now);
}

void take_transfer_piece(NetClient *c, const uint8_t *b, int length, double now)
{
    switch (transfer_take(&c->ghost_ride, b, length, now)) {
    case TRANSFER_DONE:
        return save_ghost_ride(c);
    case TRANSFER_NONE:
    case TRANSFER_BROKEN:
        transfer_end(&c->ghost_ride); // a server older than rides, or a new record meanwhile
        return;
    case TRANSFER_ADDED:
        return;
    }
    switch (transfer_take(&c->ghost, b, length, now)) {
    case TRANSFER_DONE:
        return save_ghost(c, now);
    case TRANSFER_NONE:
        transfer_end(&c->ghost);
        show_message(_("The server has no record lap of this track\n"));
        return;
    case TRANSFER_BROKEN:
        transfer_end(&c->ghost);
        show_message(_("The record lap from the server is broken\n"));
        return;
    case TRANSFER_ADDED:
        return;
    }
    TrackFetch &f = c->fetch;
    uint32_t before = f.transfer.pieces_in;
    switch (transfer_take(&f.transfer, b, length, now)) {
    case TRANSFER_ADDED: {
        // A long download says how far it has got, a quarter at a time.
        size_t pieces = f.transfer.have.size();
        if (f.stage == FETCH_DOWNLOAD && pieces >= 256 && before * 4 / pieces != f.transfer.pieces_in * 4 / pieces)
            show_messagef(_("Downloading the track '%.150s': %d %%\n"), f.folder.c_str(),
                          (int)(f.transfer.pieces_in * 4 / pieces * 25));
        return;
    }
    case TRANSFER_DONE:
        if (f.stage == FETCH_SOURCE)
            return take_source(c, f.transfer.bytes, now);
        if (f.stage == FETCH_DOWNLOAD)
            return take_track(c, f.transfer.bytes, now);
        return;
    case TRANSFER_NONE:
        if (f.stage == FETCH_SOURCE)
            return fetch_download(c, now); // a server that tells no source may still send the track
        return fetch_failed(c, "The server can't send the track '" + f.folder + "'", now);
    case TRANSFER_BROKEN:
        return fetch_failed(c, "The track from the server is broken", now);
    }
}
