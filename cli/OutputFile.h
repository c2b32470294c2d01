// Output to a file descriptor, as a stream buffer for text and as whole blocks for the points
// file. It keeps the reason (errno) of the first write that failed; after that it writes
// nothing more, so a failure is reported once and never followed by output that looks complete.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

class OutputFile : public std::streambuf {
public:
    // `owned`: close() closes the descriptor too.
    OutputFile(int fd, bool owned, std::size_t bufferSize = 64 * 1024);
    ~OutputFile() override;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Writes what is buffered, then `size` bytes from `data`; false once anything has failed.
    bool writeBlock(const char *data, std::size_t size);
    // Writes what is buffered and, for an owned descriptor, closes it; false when anything failed.
    bool close();

    bool failed() const { return error_ != 0; }
    // The errno of the first failure, 0 while there is none.
    int error() const { return error_; }
    // strerror of that errno.
    std::string reason() const;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool writeAll(const char *data, std::size_t size);
    bool writeBuffered();

    int fd_;
    bool owned_;
    std::vector<char> buffer_;
    int error_ = 0;
};
