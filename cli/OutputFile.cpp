/*
 * Collects stream text in a buffer and sends it to the descriptor, ahead of any block that
 * bypasses the buffer. Both paths end in writeAll, which stops for good once error_ is set. The
 * destructor closes an owned descriptor without writing buffered text, so sync or close() must
 * come first.
 */
#include "OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

OutputFile::OutputFile(int fd, bool owned, std::size_t bufferSize)
    : fd_(fd), owned_(owned), buffer_(bufferSize)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputFile::~OutputFile()
{
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

bool OutputFile::writeAll(const char *data, std::size_t size)
{
    while (size > 0 && error_ == 0) {
        const ssize_t written = ::write(fd_, data, size);
        // EINTR leaves error_ at 0, so the loop retries the same bytes.
        if (written < 0) {
            if (errno != EINTR)
                error_ = errno;
        } else if (written == 0) {
            error_ = EIO; // no progress and no reason: do not spin
        } else {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    return error_ == 0;
}

bool OutputFile::writeBuffered()
{
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    // Resetting the pointers leaves the bytes in place for writeAll; if that fails, they are
    // dropped.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return writeAll(buffer_.data(), size);
}

OutputFile::int_type OutputFile::overflow(int_type ch)
{
    if (!writeBuffered())
        return traits_type::eof();
    // The character that found no room goes first into the emptied buffer; eof only flushes.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int OutputFile::sync() { return writeBuffered() ? 0 : -1; }

bool OutputFile::writeBlock(const char *data, std::size_t size)
{
    return writeBuffered() && writeAll(data, size);
}

bool OutputFile::close()
{
    // The result can be ignored, as error_ keeps it.
    writeBuffered();
    if (owned_ && fd_ >= 0) {
        // The descriptor is gone whatever close() says, EINTR included.
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
            error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

std::string OutputFile::reason() const { return std::strerror(error_); }
