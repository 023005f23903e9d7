// Reader model.
