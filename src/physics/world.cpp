// Creating, stepping and destroying physics worlds.
#include "physics/world.h"
#include "platform/tick_math.h"

#include "track/track.h"

#include <cstdlib>
#include <mutex>

namespace
{

// Runs ODE worlds through their life and turns contacts into joints in the world's contact group.
// physics_contact either makes a joint at once or parks the contact in an active queue, which
// physics_contacts_make later replays through the same function. The joints last until a full step
// has used them and empties the group; a partial step leaves them in place. Both kinds of step
// take one process-wide lock around ODE's random sequence.
const Track empty_track;

void close_ode()
{
    dCloseODE();
}

} // namespace

void physics_init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dInitODE2(0);
        atexit(close_ode);
    });
}

void physics_world_create(PhysicsWorld *w, const Track *track)
{
    physics_init();
    // Frees what an earlier create left, so the record must be initialised: destroy reads its
    // handles.
    physics_world_destroy(w);
    w->world = dWorldCreate();
    w->threading = dThreadingAllocateSelfThreadedImplementation();
    dWorldSetStepThreadingImplementation(w->world, dThreadingImplementationGetFunctions(w->threading), w->threading);
    dWorldSetGravity(w->world, 0, -32, 0);
    w->contacts = dJointGroupCreate(0);
    // A fixed seed makes every run of the same inputs the same.
    w->random_seed = 0;
    physics_world_set_track(w, track);
}

void physics_world_destroy(PhysicsWorld *w)
{
    // The order matters: dWorldDestroy leaves joints that belong to a group alone, so the group
    // goes first, and the world uses the threading implementation until it is gone itself.
    if (w->contacts)
        dJointGroupDestroy(w->contacts);
    if (w->world)
        dWorldDestroy(w->world);
    if (w->threading)
        dThreadingFreeImplementation(w->threading);
    *w = PhysicsWorld();
}

void physics_world_set_track(PhysicsWorld *w, const Track *track)
{
    // Only the pointer is kept, so the track must outlive its use here.
    w->track = track ? track : &empty_track;
    const std::vector<Statue> &statues = w->track->objects.statues;
    w->statues.assign(statues.size(), StatueState());
    for (size_t k = 0; k < statues.size(); ++k)
        std::copy(statues[k].orientation, statues[k].orientation + 9, w->statues[k].orientation);
}

namespace
{

// ODE's step draws from one random sequence for the whole process (the
// order it takes the constraints in); each world keeps its own place in it,
// and worlds stepped on several threads take turns.
std::mutex &random_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void physics_world_step(PhysicsWorld *w)
{
    std::lock_guard<std::mutex> guard(random_lock());
    // Loading the seed, stepping and saving the seed must stay under the one lock, or another
    // world's step would move the sequence in between.
    dRandSetSeed(w->random_seed);
    dWorldQuickStep(w->world, TICK_SECONDS);
    w->random_seed = dRandGetSeed();
    // This destroys the joints, so any joint ids noted in `made` end here too.
    dJointGroupEmpty(w->contacts);
}

void physics_world_step_part(PhysicsWorld *w, unsigned long seed)
{
    std::lock_guard<std::mutex> guard(random_lock());
    dRandSetSeed(seed);
    dWorldQuickStep(w->world, TICK_SECONDS);
}

void physics_contacts_clear(PhysicsWorld *w)
{
    dJointGroupEmpty(w->contacts);
}

void physics_contact(PhysicsWorld *w, ContactQueue *queue, const dContact &contact, dBodyID a, dBodyID b,
                     dJointFeedback *feedback)
{
    // Queueing leaves the world untouched. The contact is copied, but the feedback record is kept
    // by pointer and must outlive the queue.
    if (queue && queue->active) {
        queue->contacts.push_back({contact, a, b, feedback});
        return;
    }
    dJointID j = dJointCreateContact(w->world, w->contacts, &contact);
    dJointAttach(j, a, b);
    if (feedback)
        dJointSetFeedback(j, feedback);
    if (w->made)
        w->made->push_back({contact, a, b, j});
}

void physics_contacts_make(PhysicsWorld *w, ContactQueue *queue, int tick)
{
    queue->active = false;
    // The null queue makes each joint at once, so nothing is pushed onto the list being walked.
    for (const QueuedContact &q : queue->contacts)
        physics_contact(w, nullptr, q.contact, q.a, q.b, q.feedback);
    for (int index : queue->statues_hit)
        if (index >= 0 && index < (int)w->statues.size())
            w->statues[index].last_hit = tick;
    queue->contacts.clear();
    queue->statues_hit.clear();
}
