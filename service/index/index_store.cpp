/*
 * Forwards every IndexStore call to an owned IndexUpdater, which holds the roots, the background
 * thread and the published snapshot; the destructor stops that thread first.
 */
#include "index/index_store.h"

#include "index/index_updater.h"

namespace quillmere {

IndexStore::IndexStore(std::vector<std::string> roots, std::function<void(std::string_view)> log)
    : updater_(std::make_unique<IndexUpdater>(std::move(roots), std::move(log))) {}

IndexStore::~IndexStore() { stop(); }

void IndexStore::start() { updater_->start(); }
void IndexStore::wait_until_ready() { updater_->wait_until_ready(); }
std::shared_ptr<const Index> IndexStore::snapshot() const { return updater_->snapshot(); }
void IndexStore::stop() { updater_->stop(); }

}  // namespace quillmere
