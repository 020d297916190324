// A list of listeners raised together, for the events that scenes, screens and widgets subscribe
// to (a button's click, a slider's new value, an advert override action).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace arena {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // Calls every listener in the order added; listeners added meanwhile wait for the next call.
    void Invoke(Args... args) const {
        auto listeners = listeners_;
        for (const auto& entry : listeners)
            entry.second(args...);
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
};

}  // namespace arena
