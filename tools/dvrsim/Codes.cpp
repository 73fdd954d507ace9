#include "dvrsim/Codes.h"

namespace dvrsim {

PictureSize pictureSize(int resolutionCode) {
    switch (resolutionCode) {
        case 0:
            return {704, 480};
        case 1:
            return {704, 240};
        case 2:
            return {352, 240};
        case 10:
            return {704, 576};
        case 11:
            return {704, 288};
        case 12:
            return {352, 288};
        default:
            return {0, 0};
    }
}

bool isResolutionCode(int code) {
    return pictureSize(code).width != 0;
}

double framesPerSecond(int frameRateCode) {
    switch (frameRateCode) {
        case 0:
            return 30.0;
        case 1:
            return 15.0;
        case 2:
            return 7.5;
        case 3:
            return 3.75;
        case 4:
            return 1.875;
        case 20:
            return 25.0;
        case 21:
            return 12.5;
        case 22:
            return 6.25;
        case 23:
            return 3.125;
        case 24:
            return 1.5625;
        default:
            return 0.0;
    }
}

bool isFrameRateCode(int code) {
    return framesPerSecond(code) > 0.0;
}

bool isModelCode(int model) {
    return model >= 1 && model <= 9;
}

int cameraCount(int model) {
    switch (model) {
        case 1:
        case 4:
        case 7:
            return 4;
        case 2:
        case 5:
        case 8:
            return 8;
        default:
            return 16;
    }
}

int alarmInCount(int model) {
    switch (model) {
        case 1:
        case 4:
        case 7:
        case 8:
        case 9:
            return 4;
        case 2:
        case 5:
            return 8;
        default:
            return 16;
    }
}

int alarmOutCount(int model) {
    switch (model) {
        case 2:
        case 3:
        case 5:
        case 6:
            return 4;
        default:
            return 1;
    }
}

bool usesImaAudio(int model) {
    return model >= 1 && model <= 3;
}

bool isCoding(int value) {
    return value == 0 || value == 2 || value == 4 || value == 5;
}

}  // namespace dvrsim
