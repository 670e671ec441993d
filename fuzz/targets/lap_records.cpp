// A race server's lap records: the table's file, the table from the wire
// and a downloaded record lap's demo.
#include "fuzz_target.h"

#include "net/records.h"

#include <string>

FUZZ_TARGET(lap_records)
{
    LapRecords records;
    if (lap_records_parse(std::string((const char *)data, size), &records)) {
        if (records.laps.size() > LAP_RECORDS_KEPT)
            __builtin_trap();
        // What is read writes back and reads again the same.
        LapRecords again;
        if (!lap_records_parse(lap_records_text(records), &again) || again.laps != records.laps)
            __builtin_trap();
    }
    LapRecords wire;
    if (lap_records_read(data, (int)size, 0, &wire))
        for (const LapRecord &lap : wire.laps)
            if (lap.name.size() > LAP_RECORD_TEXT_MAX || lap.ticks < 0)
                __builtin_trap();
    std::vector<uint8_t> bytes(data, data + size);
    ghost_demo_valid(bytes, "quarry");
}
