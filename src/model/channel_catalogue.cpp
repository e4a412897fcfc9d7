/*
 * Gives each tab its caption; a value outside the three enumerators gets an empty view.
 */
#include "model/channel_catalogue.h"

namespace okris {

std::string_view TabCaption(Tab tab) {
    switch (tab) {
        case Tab::Board1:
            return "Board 1";
        case Tab::FcCounterRadio:
            return "FC Counter / Radio";
        case Tab::Board2:
            return "Board 2";
    }
    return {};
}

}  // namespace okris
