// Trigger events: after each step the pairs that touch are read from Bullet's contact
// manifolds (no game code runs while Bullet works), compared with the pairs of the step
// before, and delivered as enter / stay / exit.

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object_life.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigidbody.h"

namespace engine::detail {

namespace {

// The index counts only for a compound, where it is the child number. The slot found may be null,
// because Unhome clears slots without closing the gap, so callers check the result.
ColliderRec* RecFor(const ObjectTag& tag, int index) {
  if (tag.single) return tag.single;
  if (tag.compound && tag.body && index >= 0 && size_t(index) < tag.body->children.size())
    return tag.body->children[size_t(index)];
  return nullptr;
}

// Holds raw records, which stay valid because no game code runs between gathering the contacts and
// merging the pairs.
struct Found {
  PairKey key;
  ColliderRec* a;
  ColliderRec* b;
};

void SendTo(GameObject& go, Collider& other, TriggerPhase phase) {
  // Callbacks may add components: walk by index. A receiver switched off or destroyed by
  // an earlier callback gets nothing more.
  for (size_t i = 0; i < go.components().size(); ++i) {
    // Tested again for each component, because the callback just made may have switched the object
    // off.
    if (!go.activeInHierarchy() || go.IsDestroyPending()) return;
    Component* c = go.components()[i].get();
    if (!c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
    ObjectLife::Guard([&] {
      switch (phase) {
        case TriggerPhase::Enter:
          c->OnTriggerEnter(other);
          break;
        case TriggerPhase::Stay:
          c->OnTriggerStay(other);
          break;
        case TriggerPhase::Exit:
          c->OnTriggerExit(other);
          break;
      }
    });
  }
}

}  // namespace

void WorldImpl::GatherAndDeliverTriggers() {
  std::vector<Found> found;
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const ObjectTag* ta = TagOf(m->getBody0());
    const ObjectTag* tb = TagOf(m->getBody1());
    // Trigger colliders have objects of their own, so a pair in which neither object is a trigger
    // is a solid contact and gives no event.
    if (!ta || !tb || (!ta->trigger && !tb->trigger)) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Bullet keeps points for shapes that are near but still apart; a positive distance means
      // they do not touch yet.
      if (pt.getDistance() > 0) continue;
      ColliderRec* ra = RecFor(*ta, pt.m_index0);
      ColliderRec* rb = RecFor(*tb, pt.m_index1);
      if (!ra || !rb || ra == rb || !(ra->builtTrigger || rb->builtTrigger)) continue;
      // Two colliders without a body give no event, and neither do two that belong to the same
      // body, as in PairFilter.
      if (!ra->owner && !rb->owner) continue;
      if (ra->owner && ra->owner == rb->owner) continue;
      Collider* ca = ra->collider.get();
      Collider* cb = rb->collider.get();
      if (!ca || !cb || !LayersCollide(ca->gameObject().layer(), cb->gameObject().layer()))
        continue;
      // Puts the lower id first, so a pair has one key whichever way round Bullet stores it.
      // Otherwise a swap between steps would look like an exit and an enter.
      if (rb->id < ra->id) std::swap(ra, rb);
      found.push_back({PairKey{ra->id, rb->id}, ra, rb});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& x, const Found& y) { return x.key < y.key; });
  // One pair can have several contact points, such as the corners of a box on a floor; one entry
  // per pair is kept.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Found& x, const Found& y) { return x.key == y.key; }),
              found.end());

  // Merge with the pairs of the step before, both sorted by key.
  std::vector<TriggerEvent> events;
  // With old pairs (1,2) and (1,5), both already entered, and found pairs (1,5) and (2,3), the
  // merge gives exit for (1,2), stay for (1,5) and enter for (2,3).
  std::map<PairKey, PairState> next;
  auto old = pairs.begin();
  auto exitOld = [&](std::map<PairKey, PairState>::iterator it) {
    // A pair whose enter was not delivered gets no exit, so receivers see the two matched.
    if (it->second.entered)
      events.push_back({it->first, TriggerPhase::Exit, it->second.a, it->second.b});
  };
  for (const Found& f : found) {
    while (old != pairs.end() && old->first < f.key) exitOld(old++);
    PairState state;
    state.a = f.a->collider;
    state.b = f.b->collider;
    if (old != pairs.end() && old->first == f.key) {
      state.entered = old->second.entered;
      events.push_back(
          {f.key, state.entered ? TriggerPhase::Stay : TriggerPhase::Enter, state.a, state.b});
      ++old;
    } else {
      events.push_back({f.key, TriggerPhase::Enter, state.a, state.b});
    }
    next.emplace(f.key, std::move(state));
  }
  while (old != pairs.end()) exitOld(old++);
  // Must happen before delivery: DeliverOne looks pairs up here, and a callback that removes a
  // collider edits this map through DropPairsOf.
  pairs.swap(next);
  Deliver(events, true);
}

// Removes the pairs at once but hands the exits back, so the caller can choose when game code
// runs.
void WorldImpl::DropPairsOf(ColliderRec& rec, std::vector<TriggerEvent>& exits) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.a == rec.id || it->first.b == rec.id) {
      if (it->second.entered)
        exits.push_back({it->first, TriggerPhase::Exit, it->second.a, it->second.b});
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

void WorldImpl::Deliver(const std::vector<TriggerEvent>& events, bool checkPairs) {
  // While this is above zero, RemoveCollider queues its exits in deferredExits instead of
  // delivering them in the middle of an event.
  ++delivering;
  for (const TriggerEvent& e : events) {
    DeliverOne(e, checkPairs);
    // Exits of colliders switched off by the callbacks just made, now that every
    // receiver of this event has had it.
    while (!deferredExits.empty()) {
      std::vector<TriggerEvent> exits;
      // Swapped out first, because these callbacks may queue more exits; the loop runs until none
      // are left.
      exits.swap(deferredExits);
      for (const TriggerEvent& x : exits) DeliverOne(x, false);
    }
  }
  --delivering;
}

void WorldImpl::DeliverOne(const TriggerEvent& e, bool checkPairs) {
  Collider* a = e.a.get();
  Collider* b = e.b.get();
  if (!a || !b) return;
  // Enter and stay only while the pair lasts: a callback may have ended it already.
  if (checkPairs && e.phase != TriggerPhase::Exit) {
    auto it = pairs.find(e.key);
    if (it == pairs.end()) return;
    // Set before the callbacks run, so a collider switched off inside its own enter callback still
    // gets its exit.
    it->second.entered = true;
  }
  // Holds references and not raw pointers, because an earlier receiver's callback may destroy a
  // later one.
  struct Receiver {
    InstanceId id;
    Ref<GameObject> go;
    Ref<Collider> other;
  };
  std::vector<Receiver> receivers;
  auto add = [&](Collider& self, Collider& other) {
    receivers.push_back({self.gameObject().GetInstanceID(), &self.gameObject(), &other});
    // The body's object hears of contacts on colliders below it. With collider a on object 5, and
    // b on object 9 under a body on object 3, the receivers in order are 3, 5 and 9.
    if (Rigidbody* body = self.attachedRigidbody())
      if (&body->gameObject() != &self.gameObject())
        receivers.push_back({body->gameObject().GetInstanceID(), &body->gameObject(), &other});
  };
  add(*a, *b);
  add(*b, *a);
  std::stable_sort(receivers.begin(), receivers.end(),
                   [](const Receiver& x, const Receiver& y) { return x.id < y.id; });
  for (const Receiver& r : receivers) {
    GameObject* go = r.go.get();
    Collider* other = r.other.get();
    if (go && other) SendTo(*go, *other, e.phase);
  }
}

}  // namespace engine::detail
