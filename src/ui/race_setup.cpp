// The configuration as a race takes it.
#include "ui/race_setup.h"

#include "race/race.h"
#include "track/track_list.h"
#include "ui/config.h"

#include <algorithm>
#include <string>

namespace
{

// A rider's bike, number and skins from its menu items.
RiderOutfit outfit_of(const MenuItem &bike, const MenuItem &number, const MenuItem &rider, const MenuItem &head,
                      const MenuItem &bike_skin, const MenuItem &wheels)
{
    // Index 0 gives an empty string, as does an index outside the list, so the first value is
    // never used as a skin.
    auto skin = [](const MenuItem &item) {
        return item.index > 0 && item.index < (int)item.values.size() ? item.values[item.index] : std::string();
    };
    // The values are matched by position and the four skins have the same type, so a swapped pair
    // would still compile.
    return {choice_name(bike), number.text, skin(rider), skin(head), skin(bike_skin), skin(wheels)};
}

} // namespace

RiderOutfit player_outfit(const Config &c)
{
    return outfit_of(c.bike, c.number, c.rider_texture, c.head_texture, c.bike_texture, c.wheel_texture);
}

RiderOutfit friend_outfit(const FriendRider &f)
{
    return outfit_of(f.bike, f.number, f.rider_texture, f.head_texture, f.bike_texture, f.wheel_texture);
}

void fill_race_settings(Sim *sim, const Config &c, const TrackList &tracks, bool practice, bool learning, bool debug)
{
    // With no tracks the settings keep the track they had. Otherwise selected must be a valid
    // index into both lists, which run in parallel.
    if (!tracks.folders.empty()) {
        sim->settings.track_folder = tracks.folders[tracks.selected];
        sim->settings.track_name = tracks.names[tracks.selected];
    }
    sim->settings.player = player_outfit(c);
    // Friends on a split screen ride their own bikes, numbers and gear.
    static_assert(FRIENDS == MAX_LOCAL_PLAYERS - 1, "a friend's rider for every other player");
    for (int n = 0; n < FRIENDS; ++n)
        sim->settings.other_players[n] = friend_outfit(c.friends[n]);
    sim->settings.setup = bike_setup(c);
    sim->settings.practice = practice;
    sim->settings.learning = learning;
    sim->settings.debug = debug;
}

void lineup_players(int lineup[SLOTS], int players)
{
    int first = -1, humans = 0;
    for (int k = 0; k < SLOTS; ++k) {
        if (lineup[k] != LINEUP_HUMAN)
            continue;
        if (first < 0)
            first = k;
        // The count includes the slots emptied here. With two players and Humans in gates 3, 7 and
        // 9, gate 9 is emptied and humans ends at 3, so the filling loop below does nothing.
        if (++humans > players)
            lineup[k] = LINEUP_EMPTY;
    }
    // One player may watch a race of robots; more stand beside the first.
    if (players < 2)
        return;
    for (int i = 0; i < SLOTS && humans < players; ++i) {
        // With the only Human in the last gate and three players, gates 0 and 1 are taken,
        // replacing whatever stood there. The bound on i ends the search after one round.
        int k = (std::max(first, 0) + i) % SLOTS;
        if (lineup[k] != LINEUP_HUMAN) {
            lineup[k] = LINEUP_HUMAN;
            ++humans;
        }
    }
}
