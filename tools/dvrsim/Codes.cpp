/*
 * Translates the numeric codes of settings and models into sizes, rates and counts. Unknown
 * picture and rate codes give zero values, which the matching is...Code() checks rely on.
 */
#include "dvrsim/Codes.h"

#include "config/DefaultDocument.h"

namespace dvrsim {

// Codes 10 to 12 are the taller counterparts of 0 to 2: 480 lines become 576.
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
        // A new size needs a nonzero width, or isResolutionCode() would reject it.
        default:
            return {0, 0};
    }
}

bool isResolutionCode(int code) {
    return pictureSize(code).width != 0;
}

// Each next code halves the rate, starting from 30 at code 0 and from 25 at code 20.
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

namespace {

// The model's counts as the configuration library knows them; a model
// outside 1..9 counts as model 6.
DVR::ModelCounts countsOf(int model) {
    DVR::ModelCounts counts;
    // The fallback lets the count functions return usable numbers for any model value.
    if (!DVR::modelCounts(model, &counts)) DVR::modelCounts(6, &counts);
    return counts;
}

}  // namespace

int cameraCount(int model) {
    return countsOf(model).cameras;
}

int alarmInCount(int model) {
    return countsOf(model).alarmInputs;
}

int alarmOutCount(int model) {
    return countsOf(model).alarmOutputs;
}

bool usesImaAudio(int model) {
    return model >= 1 && model <= 3;
}

// Values 1 and 3 are refused although they lie inside the range.
bool isCoding(int value) {
    return value == 0 || value == 2 || value == 4 || value == 5;
}

}  // namespace dvrsim
