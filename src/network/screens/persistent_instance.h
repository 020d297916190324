// The one instance per world of a screen that lives across scene loads (the loading indicator,
// the connection error dialog): the first becomes it and stays, a later one removes its object.
#pragma once

#include "platform/engine/world.h"

namespace arena {

template <class T>
struct PersistentInstance {
    Ref<T> instance;

    // The current world's instance, or null.
    static T* Get() { return World::Current().Global<PersistentInstance<T>>().instance.get(); }

    // At creation: true when `self` is now the instance (kept across scene loads); false when
    // one exists already, and then `self` is switched off and its object destroyed.
    static bool Claim(T& self) {
        Ref<T>& slot = self.world().template Global<PersistentInstance<T>>().instance;
        if (slot && slot.get() != &self) {
            self.SetEnabled(false);
            self.world().Destroy(&self.gameObject());
            return false;
        }
        slot = &self;
        self.world().DontDestroyOnLoad(self.gameObject());
        return true;
    }
};

}  // namespace arena
