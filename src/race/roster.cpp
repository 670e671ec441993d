// The robot roster: 125 cc ospreys, four-stroke herons and ospreys, and the
// finch team on full team graphics; every rider wears the gear and helmet
// of its bike family's team.
#include "race/roster.h"

#include <array>
#include <string>

namespace
{

const char *const wheels[2] = {"@wheels-alt1.png", "@wheels-alt2.png"};

RosterRider make(int k)
{
    static const char *const small[4] = {"kx125", "yz125", "cr125", "rm125"};
    static const char *const fours[4] = {"crf250(2009)", "kx250f(2009)", "rmz250(2009)", "yz250f(2009)"};
    static const char *const finches[4] = {"crf250(2009)", "kx250f(2009)", "yz250f(2009)", "rmz250(2009)"};
    static const char *const families[4][2] = {
        {"crf250", "yz250f"}, {"kx250f", "rmz250"}, {"yz250f", "crf250"}, {"rmz250", "kx250f"}};
    RosterRider r = {20 + k, PERSONALITY_OSPREY, {}};
    RiderOutfit &o = r.outfit;
    o.number = std::to_string(r.number);
    if (k < 20) {
        o.bike = small[k / 5];
    } else if (k < 60) {
        r.personality = k < 40 ? PERSONALITY_HERON : PERSONALITY_OSPREY;
        int j = (k - 20) % 20;
        o.bike = j == 19 ? "yz250f_se(2006)" : fours[j / 5];
    } else {
        r.personality = PERSONALITY_FINCH;
        int team = (k - 60) / 5, variant = (k - 60) % 2;
        o.bike = finches[team];
        o.bike_texture = std::string("@") + families[team][0] + (variant ? "-alt2.png" : "-alt1.png");
        o.wheel_texture = wheels[variant];
    }
    // The team's gear: the family is the bike's name up to its year.
    std::string family = o.bike.substr(0, o.bike.find('('));
    if (family == "yz250f_se")
        family = "yz250f";
    o.body_texture = "@rider_body-" + family + ".png";
    o.head_texture = "@rider_head-" + family + ".png";
    return r;
}

} // namespace

const RosterRider *robot_roster()
{
    // Built once, by the first thread to ask; never changed after.
    static const std::array<RosterRider, ROSTER_SIZE> roster = [] {
        std::array<RosterRider, ROSTER_SIZE> list;
        for (int k = 0; k < ROSTER_SIZE; ++k)
            list[k] = make(k);
        return list;
    }();
    return roster.data();
}
