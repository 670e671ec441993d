// The network client's datagram handler: a series of datagrams from the
// server (each a length byte and its bytes) handled in every state of the
// connection, from contacting to racing, and while a record lap or a
// track is downloaded.
#include "fuzz_target.h"

#include "net/client.h"
#include "race/race.h"
#include "track/track_list.h"

FUZZ_TARGET(net_client)
{
    if (size < 1)
        return;
    fuzz_folders(); // a download that completes lands in the scratch home
    static Sim *sim = [] {
        Sim *s = new Sim;
        sim_create(s, nullptr);
        return s;
    }();
    TrackList tracks;
    tracks.folders = {"quarry"};
    NetClient client;
    const int states[8] = {NET_CONTACTING,   NET_WELCOMED, NET_TRACK_KNOWN,        NET_RECEIVING_RIDERS,
                           NET_RACE_STARTED, NET_RACING,   NET_NEW_RACE_ANNOUNCED, NET_LEAVING};
    client.state = states[data[0] & 7];
    client.client_id = data[0] & 8 ? 40 : 1;
    client.race_id = 7;
    // A record lap and a track being downloaded, so that their pieces are
    // taken too.
    if (data[0] & 16)
        transfer_begin(&client.ghost, TRANSFER_RECORD_LAP, "quarry", 1);
    if (data[0] & 32) {
        client.fetch.stage = data[0] & 64 ? FETCH_SOURCE : FETCH_DOWNLOAD;
        client.fetch.folder = "quarry";
        transfer_begin(&client.fetch.transfer, data[0] & 64 ? TRANSFER_TRACK_SOURCE : TRANSFER_TRACK, "quarry", 1);
    }
    remote_clear(&sim->network);
    sim->network.connected = true;
    for (size_t at = 1; at < size;) {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        net_handle(&client, sim, tracks, data + at, (int)length, 1.0);
        at += length;
        if (client.client_id > 40)
            __builtin_trap(); // the client id indexes the line-up
        if (client.ghost.bytes.size() > TRANSFER_MAX_BYTES || client.fetch.transfer.bytes.size() > TRANSFER_MAX_BYTES ||
            client.records.laps.size() > LAP_RECORDS_KEPT)
            __builtin_trap(); // bounded before use
    }
    sim->network = NetworkRace();
}
