// The start slots of a race: the one count every table of riders is sized
// by, and what stands in a slot.
#pragma once

enum { SLOTS = 40 };

enum SlotKind { KIND_LOCAL = 0, KIND_REPLAYED = 1, KIND_ROBOT = 2 };
