#pragma once

#include <memory>

// What a map item stands for; the numbers are those of the group file's
// "type" key.
enum class MapItemType { kCamera = 1, kAlarmIn = 2, kAlarmOut = 3 };

// One camera, alarm input or alarm output placed on a map: the server entry
// it belongs to (by id; -1 for none), its 0-based number on that recorder and
// its place in the map picture's pixels (the icon's top-left corner).
//
// Items belong to the user-interface thread.
class CMapBaseItem {
  public:
    virtual ~CMapBaseItem() = default;

    MapItemType type() const { return type_; }
    // The same recorder item: same type, server and number.
    bool sameAs(const CMapBaseItem& other) const {
        return type_ == other.type_ && entryId == other.entryId && number == other.number;
    }
    virtual std::unique_ptr<CMapBaseItem> clone() const = 0;

    int entryId = -1;
    int number = 0;
    int x = 0;
    int y = 0;

  protected:
    explicit CMapBaseItem(MapItemType type) : type_(type) {}
    CMapBaseItem(const CMapBaseItem&) = default;
    CMapBaseItem& operator=(const CMapBaseItem&) = default;

  private:
    MapItemType type_;
};

// A camera with the direction its arrow points: 0 East, 2 South East,
// 4 South, 6 South West, 8 West, 10 North West, 12 North, 14 North East.
class CMapCameraItem : public CMapBaseItem {
  public:
    CMapCameraItem() : CMapBaseItem(MapItemType::kCamera) {}
    CMapCameraItem(int entry, int cameraNumber, int px, int py, int dir = 0)
        : CMapBaseItem(MapItemType::kCamera) {
        entryId = entry;
        number = cameraNumber;
        x = px;
        y = py;
        direction = dir;
    }
    std::unique_ptr<CMapBaseItem> clone() const override {
        return std::make_unique<CMapCameraItem>(*this);
    }

    int direction = 0;
};

class CMapAlarmInItem : public CMapBaseItem {
  public:
    CMapAlarmInItem() : CMapBaseItem(MapItemType::kAlarmIn) {}
    CMapAlarmInItem(int entry, int inputNumber, int px, int py)
        : CMapBaseItem(MapItemType::kAlarmIn) {
        entryId = entry;
        number = inputNumber;
        x = px;
        y = py;
    }
    std::unique_ptr<CMapBaseItem> clone() const override {
        return std::make_unique<CMapAlarmInItem>(*this);
    }
};

class CMapAlarmOutItem : public CMapBaseItem {
  public:
    CMapAlarmOutItem() : CMapBaseItem(MapItemType::kAlarmOut) {}
    CMapAlarmOutItem(int entry, int outputNumber, int px, int py)
        : CMapBaseItem(MapItemType::kAlarmOut) {
        entryId = entry;
        number = outputNumber;
        x = px;
        y = py;
    }
    std::unique_ptr<CMapBaseItem> clone() const override {
        return std::make_unique<CMapAlarmOutItem>(*this);
    }
};
