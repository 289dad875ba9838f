/*
 * Owns one libpq result and clears it on destruction or reset; copying is deleted so each result
 * is cleared once. ok() accepts both command and row results, so any statement is checked alike.
 */
#pragma once

#include <libpq-fe.h>

// A libpq result, cleared when it goes.
class ServerResult {
public:
    explicit ServerResult(PGresult *result = nullptr) : result_(result) {}
    ~ServerResult() { PQclear(result_); }
    ServerResult(const ServerResult &) = delete;
    ServerResult &operator=(const ServerResult &) = delete;

    void reset(PGresult *result)
    {
        PQclear(result_);
        result_ = result;
    }
    PGresult *get() const { return result_; }
    bool ok() const
    {
        const ExecStatusType status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(result_); }

private:
    PGresult *result_;
};
