#include "protocol/ServerModel.h"

namespace protocol {

ModelCounts modelCounts(uint32_t modelCode, uint8_t variant) {
    ModelCounts c;
    switch (modelCode) {
        case 1:
        case 4:
            c = {true, 4, 4, 1, 4};
            break;
        case 2:
        case 5:
            c = {true, 8, 8, 4, 4};
            break;
        case 3:
        case 6:
            c = {true, 16, 16, 4, 4};
            break;
        case 7:
            c = {true, 4, 4, 1, 1};
            break;
        case 8:
            c = {true, 8, 4, 1, 1};
            break;
        case 9:
            c = {true, 16, 4, 1, 1};
            break;
        default:
            return c;
    }
    // Code 3 with variant 10 goes from 4 audio channels to 16. Unknown codes returned earlier, so
    // their counts stay 0.
    if (variant == 10) c.audioChannels = c.cameras;
    return c;
}

int channelCountForModel(uint32_t modelCode, int current) {
    switch (modelCode) {
        case 1:
        case 4:
        case 7:
            return 4;
        case 2:
        case 5:
        case 8:
            return 8;
        case 3:
        case 6:
        case 9:
            return 16;
        default:
            return current;
    }
}

std::string modelName(uint32_t modelCode, uint8_t variant) {
    // Only codes 1 to 3 look at the variant: code 1 is "TL4-A" for variants 5 and 6 and "TL4-B"
    // for others.
    const bool first = variant == 5 || variant == 6;
    switch (modelCode) {
        case 1:
            return first ? "TL4-A" : "TL4-B";
        case 2:
            return first ? "TL8-A" : "TL8-B";
        case 3:
            return first ? "TL16-A" : "TL16-B";
        case 4:
            return "TL4-C";
        case 5:
            return "TL8-C";
        case 6:
            return "TL16-C";
        case 7:
            return "TL4-D";
        case 8:
            return "TL8-D";
        case 9:
            return "TL16-D";
        default:
            return {};
    }
}

uint16_t searchFrameCoding(int model) {
    if (model >= 1 && model <= 3) return 2;
    if (model >= 4 && model <= 9) return 5;
    return 0;
}

int searchBlockLayout(int model) {
    return model >= 4 && model <= 9 ? 1 : 0;
}

}  // namespace protocol
