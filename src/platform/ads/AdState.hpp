#pragma once

namespace ll {

// Where an ad object of a simulated network stands.
enum class AdState {
    Created,    // made, never requested
    Requested,  // a load is under way
    Loaded,     // ready to show
    Failed,     // the last load failed
    Shown,      // on screen
    Closed,     // was shown and has gone
    Released    // disposed or destroyed by the game; takes no further calls or events
};

inline const char* adStateName(AdState s) {
    switch (s) {
        case AdState::Created:
            return "created";
        case AdState::Requested:
            return "requested";
        case AdState::Loaded:
            return "loaded";
        case AdState::Failed:
            return "failed";
        case AdState::Shown:
            return "shown";
        case AdState::Closed:
            return "closed";
        default:
            return "released";
    }
}

}  // namespace ll
