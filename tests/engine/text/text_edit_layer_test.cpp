// The edit layer of text tables: texts of changed and new records, deletions, the natural
// order with inserts between, and when that order is still every id in turn.
#include "engine/text/text_edit_layer.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

namespace {

std::vector<RecordId> Order(const TextEditLayer &edits)
{
    std::vector<RecordId> ids;
    edits.NaturalOrder(ids);
    return ids;
}

} // namespace

TEST(TextEditLayer, KeepsTextsDeletionsAndTheOrder)
{
    TextEditLayer edits;
    edits.Reset(3);
    EXPECT_EQ(edits.RecordCount(), 3u);
    EXPECT_TRUE(edits.OrderIsIdentity());
    EXPECT_EQ(edits.Text(1), nullptr);

    edits.Change(1, "one");
    EXPECT_EQ(*edits.Text(1), "one");
    EXPECT_EQ(edits.Append("three"), 3u); // appends keep the order the identity
    EXPECT_TRUE(edits.OrderIsIdentity());
    EXPECT_EQ(edits.Insert("end", kNoRecord), 4u);
    EXPECT_TRUE(edits.OrderIsIdentity());
    EXPECT_EQ(Order(edits), (std::vector<RecordId>{0, 1, 2, 3, 4}));

    EXPECT_EQ(edits.Insert("before two", 2), 5u);
    EXPECT_FALSE(edits.OrderIsIdentity());
    EXPECT_EQ(edits.Append("six"), 6u);
    EXPECT_EQ(Order(edits), (std::vector<RecordId>{0, 1, 5, 2, 3, 4, 6}));
    edits.Change(5, "before 2");
    EXPECT_EQ(*edits.Text(5), "before 2");

    edits.Delete(1);
    edits.Delete(1); // twice is once
    edits.Delete(6);
    EXPECT_TRUE(edits.IsDeleted(1));
    EXPECT_FALSE(edits.IsDeleted(0));
    EXPECT_EQ(Order(edits), (std::vector<RecordId>{0, 5, 2, 3, 4}));
    std::vector<RecordId> visited;
    edits.ForEachInOrder([&](RecordId id) { visited.push_back(id); });
    EXPECT_EQ(visited, Order(edits));

    edits.Reset(2);
    EXPECT_TRUE(edits.OrderIsIdentity());
    EXPECT_EQ(edits.RecordCount(), 2u);
    EXPECT_EQ(edits.Text(1), nullptr);
    edits.Delete(0); // a deletion alone also ends the identity (the id is skipped)
    EXPECT_FALSE(edits.OrderIsIdentity());
    EXPECT_EQ(Order(edits), (std::vector<RecordId>{1}));
}
