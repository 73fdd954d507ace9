/*
 * Keeps server names, ids and limits in three maps that add fills together, and answers the
 * MapServers questions from them: an unknown name gives -1, an unknown id an empty name or default
 * limits.
 */
#pragma once

#include <map>
#include <string>

#include "emap/MapServers.h"

// Server entries for the map tests: names to ids, with their counts.
class FakeServers : public MapServers {
  public:
    FakeServers& add(int id, const std::string& name, Limits limits = {}) {
        ids_[name] = id;
        names_[id] = name;
        limits_[id] = limits;
        return *this;
    }
    bool empty() const override { return ids_.empty(); }
    int idOf(const std::string& name) const override {
        auto it = ids_.find(name);
        return it == ids_.end() ? -1 : it->second;
    }
    std::string nameOf(int id) const override {
        auto it = names_.find(id);
        return it == names_.end() ? std::string() : it->second;
    }
    Limits limits(int id) const override {
        auto it = limits_.find(id);
        return it == limits_.end() ? Limits{} : it->second;
    }
    void rename(int id, const std::string& name) {
        // The old name has to be erased while names_ still holds it. Limits are keyed by id and
        // stay.
        ids_.erase(names_[id]);
        names_[id] = name;
        ids_[name] = id;
    }

  private:
    std::map<std::string, int> ids_;
    std::map<int, std::string> names_;
    std::map<int, Limits> limits_;
};
