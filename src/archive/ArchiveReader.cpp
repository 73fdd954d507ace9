/*
 * Reads GOPs of one camera from a recorder's archive, turning replies that arrive on the
 * connection thread into plain blocking calls. The callbacks copy each reply into a queue under
 * lock_, and next takes them out on the worker thread. Both reads follow the same course: begin
 * starts a search and waits for its answer, data requests are sent and their blocks parsed, and a
 * search stop closes the exchange. A client hands its replies to one bound reader at a time, and
 * it must outlive that reader.
 */
#include "archive/ArchiveReader.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "protocol/ProtocolTexts.h"
#include "protocol/ServerModel.h"

namespace archive {

namespace {

constexpr uint8_t kStatusNothingMore = 1;  // this camera has nothing more
// In readRange this ends the read as kDone, just like kStatusNothingMore; it is not a failure.
constexpr uint8_t kStatusNoData = 22;
constexpr uint8_t kKindNormal = 0;
constexpr uint8_t kKindKeyFrames = 5;

// The capture second of a GOP's first picture.
int64_t gopSecond(const CGop& gop) {
    // A GOP without a readable first header counts as second 0, which readKeyFrame rejects for any
    // positive start second.
    CDataHdr first;
    return gop.frameHeader(0, &first) ? int64_t(first.timeSeconds()) : 0;
}

}  // namespace

ArchiveReader::ArchiveReader(ArchiveClient& client) : client_(client) {
    client_.setReplies(this);
}

ArchiveReader::~ArchiveReader() {
    // Waits for a callback in progress, so none can touch the queue once the members are
    // destroyed.
    client_.setReplies(nullptr);
}

int ArchiveReader::blockLayout() const {
    return protocol::searchBlockLayout(int(client_.modelCode()));
}

std::string ArchiveReader::report(const char* text) const {
    char line[512];
    snprintf(line, sizeof line, protocol::text::kReport, client_.name().c_str(), text);
    return line;
}

// ---------------------------------------------------------------- replies (connection thread)

void ArchiveReader::searchStarted(const protocol::SearchStartResult& result) {
    Reply r;
    r.start = true;
    r.status = result.status;
    r.noData = result.noData;
    std::lock_guard<std::mutex> guard(lock_);
    // From here on data replies belong to the new search and searchData queues them.
    waitingStart_ = false;
    replies_.push_back(std::move(r));
    arrived_.notify_all();
}

void ArchiveReader::searchData(uint8_t status, uint8_t channel, const uint8_t* block,
                               size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (waitingStart_) return;  // an answer of the search before
    Reply r;
    r.status = status;
    r.channel = channel;
    // Copied because the block is valid only during the call.
    if (block && size > 0) r.block.assign(block, block + size);
    replies_.push_back(std::move(r));
    arrived_.notify_all();
}

// ---------------------------------------------------------------- reading (worker thread)

bool ArchiveReader::next(Reply* reply, const std::atomic<bool>* cancel, bool* cancelled,
                         std::string* reason) {
    *cancelled = false;
    // The deadline is set per call, so a long read may take any time as long as each single answer
    // arrives within kAnswerTimeoutMs.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        // Queued replies go out before the checks below, so answers that came in before the
        // connection ended are still read.
        if (!replies_.empty()) {
            *reply = std::move(replies_.front());
            replies_.pop_front();
            return true;
        }
        if (cancel && cancel->load()) {
            *cancelled = true;
            return false;
        }
        // This takes the client's own lock while lock_ is held. The client never calls into the
        // reader with that lock held, so the two cannot block each other.
        if (client_.ended()) {
            if (reason) *reason = report("Connection lost");
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (reason) *reason = report("No answer to the search");
            return false;
        }
        // Short waits, so that a cancel or the connection's end is seen soon.
        arrived_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

ArchiveReader::Result ArchiveReader::begin(uint8_t kind, int64_t from, std::string* reason) {
    {
        // Done before anything is sent: leftovers of the previous search are thrown away, and its
        // late data are dropped until the start reply arrives.
        std::lock_guard<std::mutex> guard(lock_);
        replies_.clear();
        waitingStart_ = true;
    }
    if (!client_.sendSearchStop() ||
        !client_.sendSearchStart(kind, Zu::DateTime(int32_t(from), 0), false)) {
        if (reason) *reason = report("Failed to search stop");
        return Result::kFailed;
    }
    for (;;) {
        Reply r;
        bool cancelled = false;
        if (!next(&r, nullptr, &cancelled, reason)) return Result::kFailed;
        if (!r.start) continue;
        if (r.status == 0 && r.noData == 0) {
            // The connection takes the search as accepted right after handing
            // the reply on: data may be asked for from then on.
            for (int i = 0; i < 2000 && !client_.isSearchAccepted() && !client_.ended(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Result::kDone;
        }
        // Status 0 with a nonzero noData means the search was understood but found nothing;
        // *reason stays untouched, as this is not an error.
        if (r.status == 0) return Result::kNoData;
        const char* text = protocol::text::searchStartRefusal(r.status, r.noData);
        if (reason) *reason = report(text ? text : "Search refused");
        return Result::kFailed;
    }
}

std::unique_ptr<CGop> ArchiveReader::parse(const std::vector<uint8_t>& block) const {
    // The recorder's model decides the block layout. Both readers check the result for null before
    // using it.
    return blockLayout() == 1 ? CGop::fromPaddedBlock(block.data(), block.size())
                              : CGop::fromCompactBlock(block.data(), block.size());
}

ArchiveReader::Result ArchiveReader::readRange(int channel, int64_t from, int64_t to,
                                               const GopHandler& handler,
                                               const std::atomic<bool>* cancel,
                                               std::string* reason) {
    // The stretch is half open, from included and to excluded, so equal ends are refused as empty.
    if (channel < 0 || channel >= 16 || to <= from) {
        if (reason) *reason = "Invalid search parameter";
        return Result::kFailed;
    }
    Result result = begin(kKindNormal, from, reason);
    if (result != Result::kDone) return result;
    // Requests and replies number cameras from 1, GOP headers from 0: channel 0 is asked for as
    // camera 1, but its header must say 0.
    const auto camera = uint8_t(channel + 1);
    int outstanding = 0;
    // A recorder that sends more GOPs than the stretch has seconds is not
    // believed: the read ends instead of running on.
    const int64_t limit = (to - from) * 2 + 64;
    int64_t delivered = 0;
    result = Result::kDone;
    for (;;) {
        // Keeps kAhead requests on their way, so that the next block is already coming while the
        // handler works on this one.
        while (outstanding < kAhead) {
            if (!client_.sendSearchDataRequest(0, camera)) {
                if (reason) *reason = report("Failed to request search data");
                result = Result::kFailed;
                break;
            }
            ++outstanding;
        }
        // The break above leaves only the inner loop; a failed request ends the read here.
        if (result != Result::kDone) break;
        Reply r;
        bool cancelled = false;
        if (!next(&r, cancel, &cancelled, reason)) {
            result = cancelled ? Result::kCancelled : Result::kFailed;
            break;
        }
        if (r.start) continue;
        // Each data reply answers one request, even if its block is skipped below, so the next
        // pass asks for a replacement.
        --outstanding;
        if (r.status == kStatusNothingMore || r.status == kStatusNoData) break;
        if (r.status != 0) {
            const char* text = protocol::text::searchDataStatus(r.status);
            if (reason) *reason = report(text ? text : "Search Error");
            result = Result::kFailed;
            break;
        }
        if (r.channel != camera || r.block.empty()) continue;
        std::unique_ptr<CGop> gop = parse(r.block);
        if (!gop || gop->header().ch() != channel) {
            if (reason) *reason = report("Search Error");
            result = Result::kFailed;
            break;
        }
        // With to = 110 a GOP starting at 109 is delivered whole and one starting at 110 ends the
        // read as kDone. The start is not checked against from, so the handler has to cope with an
        // earlier GOP.
        if (gopSecond(*gop) >= to) break;
        // For a stretch of 60 seconds the limit is 184: the 185th GOP fails the read and is not
        // delivered.
        if (++delivered > limit) {
            if (reason) *reason = report("Search Error");
            result = Result::kFailed;
            break;
        }
        // The handler takes ownership and runs on the calling thread with no lock held; returning
        // false ends the read as kCancelled.
        if (!handler(std::move(gop))) {
            result = Result::kCancelled;
            break;
        }
        // Needed besides the check in next, which looks at the flag only when the queue is empty.
        if (cancel && cancel->load()) {
            result = Result::kCancelled;
            break;
        }
    }
    // Reached from every exit of the loop. Answers to requests still outstanding may follow; the
    // next begin discards them.
    client_.sendSearchStop();
    return result;
}

ArchiveReader::Result ArchiveReader::readKeyFrame(int channel, int64_t second, int withinSeconds,
                                                  std::unique_ptr<CGop>* out,
                                                  std::string* reason) {
    // The caller finds a GOP here only with kDone.
    out->reset();
    if (channel < 0 || channel >= 16) return Result::kFailed;
    Result result = begin(kKindKeyFrames, second, reason);
    if (result != Result::kDone) return result;
    const auto camera = uint8_t(channel + 1);
    // kNoData serves as both the default answer and the loop's condition, so a plain break below
    // means that no picture was found.
    result = Result::kNoData;
    if (!client_.sendSearchDataRequest(0, camera)) {
        if (reason) *reason = report("Failed to request search data");
        result = Result::kFailed;
    }
    // Only a start reply leads to another pass. One request was sent, so the first data reply
    // decides.
    while (result == Result::kNoData) {
        Reply r;
        bool cancelled = false;
        if (!next(&r, nullptr, &cancelled, reason)) {
            result = Result::kFailed;
            break;
        }
        if (r.start) continue;
        if (r.status != 0 || r.channel != camera || r.block.empty()) break;
        std::unique_ptr<CGop> gop = parse(r.block);
        // The window is half open: second = 100 and withinSeconds = 5 accept a picture from 100 to
        // 104. One outside it counts as no data, and no further one is requested.
        if (gop && gop->header().ch() == channel && gopSecond(*gop) >= second &&
            gopSecond(*gop) < second + withinSeconds) {
            *out = std::move(gop);
            result = Result::kDone;
        }
        break;
    }
    client_.sendSearchStop();
    return result;
}

}  // namespace archive
