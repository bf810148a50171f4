// Validating a results file against docs/results-schema.json with python3-jsonschema; for
// tests compiled with ZENTAK_SOURCE_DIR.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

// The exit code of validating the file against the schema.
inline int SchemaCheck(const std::string& file)
{
    const std::string command =
        "python3 -c 'import json,jsonschema,sys; jsonschema.validate(json.load(open(sys.argv[1])), "
        "json.load(open(sys.argv[2])))' '" +
        file + "' '" + ZENTAK_SOURCE_DIR "/docs/results-schema.json' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
