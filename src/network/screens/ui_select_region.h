// A simple region picker: a list of region codes, the chosen one shown, and a button that
// connects to it.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/game_object.h"

namespace arena {

class Button;
class Dropdown;
class Text;

class UISelectRegion : public Behaviour {
public:
    std::vector<std::string> regions;  // region codes
    Ref<Text> textSelectedRegion;
    int selectedRegion = 0;
    // Optional widgets: the drop-down lists the codes and picks through OnSelectRegion; the
    // button connects.
    Ref<Dropdown> dropdownRegion;
    Ref<Button> buttonConnectToRegion;

    void OnSelectRegion(int index) { selectedRegion = index; }
    // Connects to the chosen region; with no region at that index, to the best one.
    void OnClickConnectToRegion();

    void Awake() override;
    void Update() override;
};

}  // namespace arena
